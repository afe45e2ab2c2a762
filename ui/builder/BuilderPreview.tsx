// The batch waiting for the person: what would change, flagged when it deletes thoughts, with
// Cancel and the apply button. Nothing is committed before the apply button is pressed.
import { ShieldAlert, Sparkles } from 'lucide-react';
import type { Translator } from '../shell/i18n';
import type { PendingPreview } from './builderStore';

export function BuilderPreview({
  pending,
  busy,
  translator,
}: {
  pending: PendingPreview;
  /** The application store is saving: applying now would be refused. */
  busy: boolean;
  translator: Translator;
}) {
  const { t, preview } = translator;
  const { destructive } = pending;
  return (
    <section
      className={destructive ? 'builder-preview destructive' : 'builder-preview'}
      aria-labelledby="builder-preview-heading"
      data-testid="builder-preview"
    >
      <p className="eyebrow">{t('PREVIEW · KAVILO WANTS TO')}</p>
      <h2 id="builder-preview-heading" className="builder-preview-heading">
        {destructive ? (
          <ShieldAlert size={18} aria-hidden="true" />
        ) : (
          <Sparkles size={18} aria-hidden="true" />
        )}
        {destructive ? t('Review deletion carefully') : t('A small change to your space')}
      </h2>
      <ul className="builder-preview-rows" data-testid="builder-preview-rows">
        {pending.rows.map((row, index) => (
          <li key={index}>{preview(row)}</li>
        ))}
      </ul>
      <div className="builder-preview-buttons">
        <button
          type="button"
          className="secondary-button"
          data-testid="preview-cancel"
          onClick={() => pending.resolve(false)}
        >
          {t('Cancel')}
        </button>
        <button
          type="button"
          className={destructive ? 'danger-button' : 'primary-button'}
          disabled={busy}
          data-testid="preview-apply"
          onClick={() => pending.resolve(true)}
        >
          {destructive ? t('Confirm deletion & apply') : t('Apply changes')}
        </button>
      </div>
    </section>
  );
}
