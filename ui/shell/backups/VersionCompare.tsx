// An earlier version beside the current text: as source with each changed line marked, or, for a
// Markdown file, both rendered.
import { useMemo, useState } from 'react';
import Markdown from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { lineDifferences } from '../../model/backups/backups';
import { usePair } from '../useTranslator';

export function VersionCompare({
  path,
  earlier,
  current,
}: {
  path: string;
  earlier: string;
  current: string | null;
}) {
  const pair = usePair();
  const markdown = path.endsWith('.md');
  const [rendered, setRendered] = useState(false);
  const lines = useMemo(() => lineDifferences(earlier, current ?? ''), [earlier, current]);
  const headings = (
    <div className="version-headings">
      <strong>{pair('This version', 'Эта версия')}</strong>
      <strong>
        {current === null ? pair('Now: the file is deleted', 'Сейчас: файл удалён') : pair('Now', 'Сейчас')}
      </strong>
    </div>
  );
  return (
    <section className="version-compare" data-testid="version-compare">
      {markdown && (
        <div className="settings-actions" role="group" aria-label={pair('Show as', 'Показать как')}>
          <button
            type="button"
            className="secondary-button"
            aria-pressed={!rendered}
            onClick={() => setRendered(false)}
          >
            {pair('Source', 'Исходный текст')}
          </button>
          <button
            type="button"
            className="secondary-button"
            aria-pressed={rendered}
            onClick={() => setRendered(true)}
          >
            {pair('Rendered', 'Оформленный текст')}
          </button>
        </div>
      )}
      {headings}
      {rendered ? (
        <div className="version-columns">
          <div className="version-rendered">
            <Markdown remarkPlugins={[remarkGfm]}>{earlier}</Markdown>
          </div>
          <div className="version-rendered">
            <Markdown remarkPlugins={[remarkGfm]}>{current ?? ''}</Markdown>
          </div>
        </div>
      ) : (
        <div className="version-columns">
          <pre className="version-source" data-testid="version-earlier">
            {lines
              .filter((line) => line.kind !== 'added')
              .map((line, index) => (
                <div key={index} className={`diff-${line.kind}`}>
                  {line.kind === 'removed' ? '− ' : '  '}
                  {line.text}
                </div>
              ))}
          </pre>
          <pre className="version-source" data-testid="version-current">
            {lines
              .filter((line) => line.kind !== 'removed')
              .map((line, index) => (
                <div key={index} className={`diff-${line.kind}`}>
                  {line.kind === 'added' ? '+ ' : '  '}
                  {line.text}
                </div>
              ))}
          </pre>
        </div>
      )}
    </section>
  );
}
