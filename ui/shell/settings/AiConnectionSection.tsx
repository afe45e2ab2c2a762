// Notes on connecting an AI provider. The configuration itself lives in a file or the
// environment and is read by the host; nothing here reaches the network.

import { aiConnectionSetupHint } from '../i18n';
import { useTranslator } from '../useTranslator';

export function AiConnectionSection() {
  const { t } = useTranslator();
  return (
    <details className="settings-section ai-connection" data-testid="ai-connection">
      <summary>{t('AI connection')}</summary>
      <p className="muted">
        {t('Desktop only · OpenAI-compatible provider.')}
        <br />
        {t(aiConnectionSetupHint)}
      </p>
      <p className="muted">
        {t(
          'Builder sends your requests and any requested tool results to your configured provider. Regular thoughts stay local.',
        )}
      </p>
    </details>
  );
}
