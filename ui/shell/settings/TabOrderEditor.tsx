// Tab order with arrow buttons, for those who do not drag. Hidden tabs are listed too, so their
// place is kept for when they come back.

import { effectiveTabOrder, swapTab, viewLabels } from '../navigation';
import { saveLayout, useAppStore } from '../store';
import { usePair, useTranslator } from '../useTranslator';

export function TabOrderEditor() {
  const pair = usePair();
  const { t } = useTranslator();
  const layout = useAppStore((state) => state.workspace.layout);
  const busy = useAppStore((state) => state.busy);
  const order = effectiveTabOrder(layout);

  const move = (index: number, direction: -1 | 1) => {
    const next = swapTab(order, index, direction);
    if (next === null) return;
    void saveLayout((draft) => {
      draft.tabOrder = next;
    });
  };

  return (
    <section className="settings-section" data-testid="tab-order">
      <h3>{pair('Tab order', 'Порядок вкладок')}</h3>
      <p className="muted">
        {pair(
          'Drag sidebar tabs or use the arrows. AI Builder stays last.',
          'Перетащите вкладки в левой панели или используйте стрелки. ИИ-конструктор остаётся последним.',
        )}
      </p>
      <ol className="tab-order-list">
        {order.map((view, index) => {
          const label = t(viewLabels[view]);
          return (
            <li key={view} className="tab-order-row" data-testid={`tab-order-${view}`}>
              <span>{label}</span>
              <button
                type="button"
                className="icon-button"
                aria-label={`${label}: ${pair('up', 'выше')}`}
                disabled={busy || index === 0}
                onClick={() => move(index, -1)}
              >
                ↑
              </button>
              <button
                type="button"
                className="icon-button"
                aria-label={`${label}: ${pair('down', 'ниже')}`}
                disabled={busy || index === order.length - 1}
                onClick={() => move(index, 1)}
              >
                ↓
              </button>
            </li>
          );
        })}
      </ol>
    </section>
  );
}
