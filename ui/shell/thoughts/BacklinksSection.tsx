// The thoughts that link to this one, in store order.
import type { Thought } from '../../model/records';
import { appStore, useAppStore } from '../store';
import { useTranslator } from '../useTranslator';
import { useBacklinkIndex } from './linkIndexCache';

export function BacklinksSection({ thought }: { thought: Thought }) {
  const { t } = useTranslator();
  // The index is shared with the local graph and rebuilt only when the list of thoughts changes.
  const index = useBacklinkIndex(useAppStore((state) => state.thoughts));
  const backlinks = index?.backlinks(thought);
  return (
    <section className="panel-section" data-testid="backlinks" aria-busy={backlinks === undefined}>
      <h3 className="panel-heading">
        {t('BACKLINKS')} {backlinks && <span className="panel-count">{backlinks.length}</span>}
      </h3>
      {backlinks === undefined ? null : backlinks.length === 0 ? (
        <p className="panel-empty">{t('Thoughts that link here will appear in this space.')}</p>
      ) : (
        <ul className="panel-list">
          {backlinks.map((source) => (
            <li key={source.id}>
              <button
                type="button"
                className="panel-link"
                title={source.title}
                onClick={() => appStore.getState().open(source.id)}
              >
                {source.title}
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
