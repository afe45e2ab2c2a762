// A thought's file changed in another program while the person had unsaved text for it. Nothing
// is decided for them: the notice says what happened and offers both ways out. "Keep mine" saves
// the app's version over the file (the file's text goes to the backups, as every replaced text
// does); "Use the file's version" shows the file's text, copies the typed text to the clipboard
// and leaves it in its editor.
import { useStore } from 'zustand';
import type { Conflict } from '../../model/store';
import { outsideChanges, useAppStore, workspaceCommands } from '../store';
import { usePair } from '../useTranslator';
import { ConflictChoices } from './ConflictChoices';

function ConflictRow({ conflict }: { conflict: Conflict }) {
  const pair = usePair();
  const busy = useAppStore((state) => state.busy);
  const title = useAppStore(
    (state) => state.thoughts.find((thought) => thought.id === conflict.thoughtId)?.title ?? conflict.path,
  );
  const deleted = conflict.disk === null;
  return (
    <li className="conflict-item" data-testid="outside-conflict" data-path={conflict.path}>
      <p className="conflict-message" data-testid="conflict-message">
        {deleted
          ? pair(
              `“${title}” was deleted in another app while you were editing it.`,
              `«${title}» удалили в другой программе, пока вы его редактировали.`,
            )
          : pair(
              `“${title}” was changed in another app while you were editing it.`,
              `«${title}» изменили в другой программе, пока вы его редактировали.`,
            )}
      </p>
      <p className="conflict-hint muted">
        {pair(
          `Keep mine saves your version; the file's text goes to the backups. Use the file's version shows the file's text; what you typed is copied to the clipboard and stays in the editor.`,
          `«Оставить моё» сохранит вашу версию, а текст файла попадёт в резервные копии. «Взять версию файла» покажет текст файла; набранный вами текст скопирован в буфер обмена и остаётся в редакторе.`,
        )}
      </p>
      <p className="conflict-file muted">{conflict.path}</p>
      <div className="conflict-buttons">
        <ConflictChoices
          deleted={deleted}
          disabled={busy}
          testIds={{ keepMine: 'keep-mine', useFile: 'use-file-version' }}
          onKeepMine={() => workspaceCommands.reportFailure(outsideChanges.keepMine(conflict))}
          onUseFile={() => workspaceCommands.reportFailure(outsideChanges.useFile(conflict))}
        />
      </div>
    </li>
  );
}

export function OutsideConflicts() {
  const pair = usePair();
  const conflicts = useStore(outsideChanges.state, (state) => state.conflicts);
  if (conflicts.length === 0) return null;
  return (
    <section
      className="conflict-notice"
      role="alertdialog"
      aria-label={pair('Changed in another app', 'Изменено в другой программе')}
      data-testid="outside-conflicts"
    >
      <ul className="conflict-list">
        {conflicts.map((conflict) => (
          <ConflictRow key={conflict.path} conflict={conflict} />
        ))}
      </ul>
    </section>
  );
}
