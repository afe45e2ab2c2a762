// The two ways out of a file changed in another app while the person had unsaved text for it,
// worded alike wherever that happens (a thought, a journal page).
import { usePair } from '../useTranslator';

export function ConflictChoices({
  deleted,
  disabled,
  testIds,
  onKeepMine,
  onUseFile,
}: {
  /** The other app deleted the file: taking its version means accepting the deletion. */
  deleted: boolean;
  disabled: boolean;
  testIds: { keepMine: string; useFile: string };
  onKeepMine(): void;
  onUseFile(): void;
}) {
  const pair = usePair();
  return (
    <>
      <button
        type="button"
        className="primary-button"
        data-testid={testIds.keepMine}
        disabled={disabled}
        onClick={onKeepMine}
      >
        {pair('Keep mine', 'Оставить моё')}
      </button>
      <button
        type="button"
        className="secondary-button"
        data-testid={testIds.useFile}
        disabled={disabled}
        onClick={onUseFile}
      >
        {deleted
          ? pair('Accept the deletion', 'Принять удаление')
          : pair("Use the file's version", 'Взять версию файла')}
      </button>
    </>
  );
}
