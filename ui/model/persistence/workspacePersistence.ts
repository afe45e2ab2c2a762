// The bridge between the workspace in memory and its files. `load` lists every file through the
// storage adapter and reads thoughts and settings, turning unreadable files into warnings; `save`
// renders the records that are not the ones last read or written as file texts, compares them with
// those, and commits only the differences, each stating the text it expects on disk.
import {
  checkChatMessages,
  checkWorkspaceSettings,
  defaultWorkspaceSettings,
  validateWorkspaceSettings,
} from '../records';
import type { Thought, WorkspaceSettings } from '../records';
import { serializeThought, serializeValidThought, ThoughtParseError } from '../thoughtFile';
import { readThoughtFile, writeThoughtFile } from '../thoughtFileSource';
import type { FileKeep } from '../thoughtFileSource';
import { toError } from '../storage/fileBackend';
import type { FileBackend, FileChange, FileMap, SkippedFile, WorkspaceListing } from '../storage/fileBackend';
import { indentedJson } from './jsonText';
import { syncConflictOriginal, syncConflictWarning } from './syncConflicts';

export const LAYOUT_PATH = '.kavilo/layout.json';
export const BUILDER_PATH = '.kavilo/builder.json';
export const WORKSPACE_PATH = '.kavilo/workspace.json';
export const SETTINGS_PATH = '.kavilo/settings.json';
const THOUGHTS_FOLDER = 'thoughts/';

export const LAYOUT_INVALID =
  'Layout file is invalid. Repair or rename .kavilo/layout.json, then reload. Saving is paused to preserve it.';
export const BUILDER_INVALID =
  'Builder history is invalid. Repair or rename .kavilo/builder.json and reload before saving.';
export const SAVING_PAUSED = 'Repair the invalid layout file and reload before saving.';
export const DUPLICATE_THOUGHT_IDS = 'Duplicate thought IDs';

export function unreadableFileWarning(path: string): string {
  return `Could not read ${path}. Original file preserved.`;
}

/** Why a second file with a thought's id is left alone. */
export const SAME_ID_AS_ANOTHER_FILE = 'Another file holds a thought with the same ID';

/** A problem found while loading, for the person to see. */
export interface LoadWarning {
  /** The sentence to show, as the translator knows it. */
  readonly message: string;
  /** The file it is about, when it is about one. */
  readonly path?: string;
  /** Why, as one of a few fixed sentences. */
  readonly reason?: string;
  /** The reader's own words (a YAML error with its line, a rule and its field), shown as they are. */
  readonly detail?: string;
}

function fileWarning(path: string, reason: string, detail?: string): LoadWarning {
  const warning: LoadWarning = { message: unreadableFileWarning(path), path, reason };
  return detail === undefined || detail === reason ? warning : { ...warning, detail };
}

/** What the interface names as its AI transport in a new settings.json; nothing reads it back. */
export const AI_TRANSPORT = 'desktop-host-command-bridge';

export interface PersistedState {
  thoughts: readonly Thought[];
  workspace: WorkspaceSettings;
}

/** Files whose text on disk is not the one last read or written: path to text, null when gone. */
export interface DiskChanges {
  texts: Map<string, string | null>;
  /** Files that can no longer be read, with the reason. */
  skipped: SkippedFile[];
}

/** A file another program changed while the person had unsaved text for its thought. */
export interface OutsideConflict {
  path: string;
  thoughtId: string;
  /** The file's text now, or null when it was deleted. */
  disk: string | null;
}

/** What taking other programs' changes in did to the workspace in memory. */
export interface OutsideResult {
  /** Changed and new thoughts: each replaces the thought with its id, or is added. */
  upserts: Thought[];
  /** Ids of thoughts whose files are gone or can no longer be read. */
  removed: string[];
  /** New settings when layout.json or builder.json changed and reads well. */
  workspace?: WorkspaceSettings;
  warnings: LoadWarning[];
  conflicts: OutsideConflict[];
}

/** Sync tools' conflict copies among the given thought paths, each named with its original. */
function syncConflictWarnings(paths: Iterable<string>): LoadWarning[] {
  const warnings: LoadWarning[] = [];
  for (const path of paths) {
    const original = syncConflictOriginal(path);
    if (original !== undefined) warnings.push({ message: syncConflictWarning(path, original), path });
  }
  return warnings;
}

export interface LoadResult {
  thoughts: Thought[];
  workspace: WorkspaceSettings;
  warnings: LoadWarning[];
}

// Records are values: a thought or settings record never changes once built, so what is derived
// from it can be kept by identity. A save then renders only the records that are new since the
// last one, and produces exactly the texts it would have produced from scratch.
const thoughtTexts = new WeakMap<object, string>();
const settingsTexts = new WeakMap<object, { layout: string; builder: string }>();

function thoughtText(thought: Thought): string {
  let text = thoughtTexts.get(thought);
  if (text === undefined) {
    // Validates first: a thought that breaks a rule throws and nothing is written.
    text = serializeThought(thought);
    thoughtTexts.set(thought, text);
  }
  return text;
}

/** The text of a record read from a file or saved before: checked then, so not validated again. */
function savedRecordText(thought: Thought): string {
  let text = thoughtTexts.get(thought);
  if (text === undefined) {
    text = serializeValidThought(thought);
    thoughtTexts.set(thought, text);
  }
  return text;
}

function settingsText(workspace: WorkspaceSettings): { layout: string; builder: string } {
  let texts = settingsTexts.get(workspace);
  if (texts === undefined) {
    const { builderMessages, ...rest } = validateWorkspaceSettings(workspace);
    texts = { layout: indentedJson(rest), builder: indentedJson(builderMessages) };
    settingsTexts.set(workspace, texts);
  }
  return texts;
}

function isJsonText(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false };
  }
}

export class WorkspacePersistence {
  private rawTexts = new Map<string, string>();
  private thoughtPaths = new Map<string, string>();
  private blocked = false;
  // Thought id to the record its file holds now: a thought still given by this record, or by one
  // that writes the same text, is unchanged and its file is left exactly as it is, whatever form
  // the file has. Records are kept rather than their texts, so that neither a load nor a save
  // renders the thousands of thoughts that did not change.
  private savedRecords = new Map<string, Thought>();
  // Path to what writing the thought afresh would lose of that file (its own keys, CR LF...).
  private keeps = new Map<string, FileKeep>();
  // Files the adapter could not read: never written, and no new file takes their names.
  private skipped = new Map<string, string>();
  // The list the last save wrote: a save of a list that differs from it only in records replaced
  // at their places (an edit) looks at those records alone. It holds only while nothing else has
  // changed the maps above: `generation` counts the loads and the changes taken from disk.
  private lastSaved: { thoughts: readonly Thought[]; generation: number } | null = null;
  private generation = 0;

  constructor(public files: FileBackend) {}

  /** The texts as last listed or committed: the `expected` side of every batch. */
  get raw(): FileMap {
    return Object.fromEntries(this.rawTexts);
  }

  /** The file each loaded or saved thought lives in, by thought id. */
  get paths(): ReadonlyMap<string, string> {
    return this.thoughtPaths;
  }

  /** Set when layout.json or builder.json could not be read; saving refuses until the next load. */
  get blockedConfig(): boolean {
    return this.blocked;
  }

  private async readListing(): Promise<WorkspaceListing> {
    if (this.files.listWithSkipped) return this.files.listWithSkipped();
    return { files: await this.files.list(), skipped: [] };
  }

  async load(): Promise<LoadResult> {
    // Everything is read into locals first: a failed listing leaves the last state untouched.
    const listing = await this.readListing();
    const raw = new Map(Object.entries(listing.files));
    for (const [path, text] of raw) {
      if (typeof text !== 'string') throw new Error(`No text listed for ${path}`);
    }
    const paths = new Map<string, string>();
    const savedRecords = new Map<string, Thought>();
    const keeps = new Map<string, FileKeep>();
    const skippedReasons = new Map(
      listing.skipped.filter(({ path }) => !raw.has(path)).map(({ path, reason }) => [path, reason]),
    );
    const thoughts: Thought[] = [];
    // The settings files have warnings of their own below.
    const fileWarnings: LoadWarning[] = [...skippedReasons]
      .filter(([path]) => path !== LAYOUT_PATH && path !== BUILDER_PATH)
      .map(([path, reason]) => fileWarning(path, reason));

    for (const [path, text] of raw) {
      if (!path.startsWith(THOUGHTS_FOLDER)) continue;
      let read;
      try {
        read = readThoughtFile(text, path);
      } catch (error) {
        // The file keeps its text in `raw`, so no later save rewrites or deletes it.
        const failure = error instanceof ThoughtParseError ? error : new ThoughtParseError(String(error));
        fileWarnings.push(fileWarning(path, failure.reason, failure.message));
        continue;
      }
      const { thought, keep } = read;
      const first = paths.get(thought.id);
      if (first !== undefined) {
        fileWarnings.push(fileWarning(path, SAME_ID_AS_ANOTHER_FILE, first));
        continue;
      }
      paths.set(thought.id, path);
      thoughts.push(thought);
      if (keep) keeps.set(path, keep);
      savedRecords.set(thought.id, thought);
    }
    fileWarnings.push(...syncConflictWarnings(raw.keys()));
    // One list in path order, whichever way the adapter found the files.
    fileWarnings.sort((a, b) => (a.path! < b.path! ? -1 : a.path! > b.path! ? 1 : 0));

    const settings = readSettings(raw, skippedReasons);
    const { workspace, blocked, warnings } = settings;

    // What the storage found on its own, such as files of an interrupted save that another
    // program changed meanwhile.
    if (this.files.warnings) {
      for (const message of await this.files.warnings()) warnings.push({ message });
    }

    this.rawTexts = raw;
    this.thoughtPaths = paths;
    this.generation += 1;
    this.savedRecords = savedRecords;
    this.keeps = keeps;
    this.skipped = skippedReasons;
    this.blocked = blocked;
    return { thoughts, workspace, warnings: [...fileWarnings, ...warnings] };
  }

  /**
   * The files whose text on disk differs from the one last read or written. Reads only `paths`
   * where the adapter can read named files; a folder path ("thoughts/"), no paths or an adapter
   * that cannot read single files means every file is listed and compared.
   */
  async diskChanges(paths?: readonly string[]): Promise<DiskChanges> {
    const texts = new Map<string, string | null>();
    let skipped: SkippedFile[];
    const whole = paths === undefined || paths.some((path) => path.endsWith('/')) || !this.files.read;
    if (whole) {
      const listing = await this.readListing();
      skipped = listing.skipped;
      for (const [path, text] of Object.entries(listing.files)) texts.set(path, text);
      for (const path of this.rawTexts.keys()) if (!texts.has(path)) texts.set(path, null);
      for (const { path } of skipped) texts.delete(path);
    } else {
      const read = await this.files.read!(paths);
      skipped = read.skipped;
      for (const [path, text] of Object.entries(read.files)) texts.set(path, text);
      for (const path of read.missing) texts.set(path, null);
    }
    for (const [path, text] of texts) {
      if (
        text === null ? !this.rawTexts.has(path) && !this.skipped.has(path) : this.rawTexts.get(path) === text
      )
        texts.delete(path);
    }
    return { texts, skipped: skipped.filter(({ path }) => !this.skipped.has(path)) };
  }

  /**
   * Takes other programs' changes in: every changed thought file replaces its thought, a new one
   * adds one, a deleted one removes it, and the settings follow their files. A file whose thought
   * is in `editing` (the person has unsaved text for it) is left as it was, `raw` included, and
   * comes back as a conflict, so the next save of it is refused rather than overwriting it.
   */
  takeOutside(changes: DiskChanges, editing: ReadonlySet<string>): OutsideResult {
    this.generation += 1;
    const result: OutsideResult = { upserts: [], removed: [], warnings: [], conflicts: [] };
    const idAt = new Map<string, string>();
    for (const [id, path] of this.thoughtPaths) idAt.set(path, id);
    const forget = (path: string) => {
      const id = idAt.get(path);
      if (id === undefined) return;
      this.thoughtPaths.delete(id);
      this.savedRecords.delete(id);
      idAt.delete(path);
      result.removed.push(id);
    };
    const settingsChanged = new Set<string>();
    for (const { path, reason } of changes.skipped) {
      const id = idAt.get(path);
      if (id !== undefined && editing.has(id)) continue;
      forget(path);
      this.rawTexts.delete(path);
      this.keeps.delete(path);
      this.skipped.set(path, reason);
      result.warnings.push(fileWarning(path, reason));
    }
    for (const [path, text] of changes.texts) {
      const id = idAt.get(path);
      if (path.startsWith(THOUGHTS_FOLDER)) {
        let read;
        try {
          read = text === null ? undefined : readThoughtFile(text, path);
        } catch (error) {
          if (id !== undefined && editing.has(id)) {
            result.conflicts.push({ path, thoughtId: id, disk: text });
            continue;
          }
          const failure = error instanceof ThoughtParseError ? error : new ThoughtParseError(String(error));
          result.warnings.push(fileWarning(path, failure.reason, failure.message));
          forget(path);
          this.rawTexts.set(path, text!);
          this.keeps.delete(path);
          continue;
        }
        const readId = read?.thought.id;
        const heldBy = readId === undefined ? undefined : this.thoughtPaths.get(readId);
        const touched = [id, heldBy !== path ? readId : undefined].filter((one) => one !== undefined);
        const blocked = touched.find((one) => editing.has(one));
        if (blocked !== undefined) {
          result.conflicts.push({ path, thoughtId: blocked, disk: text });
          continue;
        }
        this.skipped.delete(path);
        if (read === undefined) {
          forget(path);
          this.rawTexts.delete(path);
          this.keeps.delete(path);
          continue;
        }
        if (heldBy !== undefined && heldBy !== path && this.rawTexts.has(heldBy)) {
          // Another file already holds this thought: the new one is left alone, as at load.
          result.warnings.push(fileWarning(path, SAME_ID_AS_ANOTHER_FILE, heldBy));
          if (id !== undefined) forget(path);
          this.rawTexts.set(path, text!);
          continue;
        }
        if (id !== undefined && id !== readId) forget(path);
        const { thought, keep } = read;
        this.savedRecords.set(thought.id, thought);
        this.thoughtPaths.set(thought.id, path);
        if (keep) this.keeps.set(path, keep);
        else this.keeps.delete(path);
        this.rawTexts.set(path, text!);
        result.upserts.push(thought);
        result.warnings.push(...syncConflictWarnings([path]));
        continue;
      }
      if (text === null) this.rawTexts.delete(path);
      else this.rawTexts.set(path, text);
      this.skipped.delete(path);
      if (path === LAYOUT_PATH || path === BUILDER_PATH) settingsChanged.add(path);
    }
    if (settingsChanged.size > 0) {
      const settings = readSettings(this.rawTexts, this.skipped);
      this.blocked = settings.blocked;
      result.warnings.push(...settings.warnings);
      if (!settings.blocked) result.workspace = settings.workspace;
    }
    // A removed thought that another file now holds stays.
    const upserted = new Set(result.upserts.map((thought) => thought.id));
    result.removed = result.removed.filter((id) => !upserted.has(id));
    return result;
  }

  /**
   * "Keep mine" for a file another program changed: the file's current text becomes the one the
   * next save expects (so the host backs it up as it replaces it), and the thought's own record
   * is written again, whatever the file held.
   */
  keepMine(path: string, disk: string | null): void {
    this.generation += 1;
    if (disk === null) this.rawTexts.delete(path);
    else this.rawTexts.set(path, disk);
    this.skipped.delete(path);
    for (const [id, held] of this.thoughtPaths) {
      if (held === path) this.savedRecords.delete(id);
    }
  }

  /**
   * Makes the stored files match the state. Fails, writing nothing, while saving is paused, when a
   * record breaks a rule, or when the adapter refuses the batch; `raw` and `paths` then stay as
   * they were, so the next save of the same state sends the same batch.
   */
  async save(state: PersistedState): Promise<void> {
    if (this.blocked) throw new Error(SAVING_PAUSED);
    const settings = settingsText(state.workspace);
    const generation = this.generation;

    const raw = this.rawTexts;
    const next = new NextFiles(raw, this.skipped);
    // An edit replaces records in their places; everything else was saved as it stands.
    const last = this.lastSaved?.generation === generation ? this.lastSaved.thoughts : null;
    const replaced = last ? replacedInPlace(last, state.thoughts) : null;
    let present: Set<string> | null = null;
    let paths = this.thoughtPaths;
    if (!replaced) {
      present = new Set<string>();
      let kept = 0;
      for (const thought of state.thoughts) {
        // Two thoughts with one id would share one file, and one of them would be lost.
        if (present.has(thought.id)) throw new Error(DUPLICATE_THOUGHT_IDS);
        present.add(thought.id);
        if (this.thoughtPaths.has(thought.id)) kept += 1;
      }
      if (kept !== this.thoughtPaths.size) {
        for (const [id, path] of this.thoughtPaths) {
          if (!present.has(id)) next.remove(path);
        }
      }
      // The same map when no thought was added or removed; a new one otherwise.
      if (kept !== state.thoughts.length || kept !== this.thoughtPaths.size)
        paths = new Map<string, string>();
    }
    const regrouped = paths !== this.thoughtPaths;
    // Records are compared, not texts: a thought whose record reads as the one its file holds
    // leaves the file alone, byte for byte, even when the file is not in our own form. The record
    // itself unchanged (the usual case for all but one thought) needs no rendering at all.
    const written = new Map<string, Thought>();
    for (const thought of replaced ?? state.thoughts) {
      const path = this.thoughtPaths.get(thought.id) ?? freePath(thought.id, next);
      if (regrouped) paths.set(thought.id, path);
      const saved = this.savedRecords.get(thought.id);
      if (saved === thought && raw.has(path)) continue;
      // Validates: a thought that breaks a rule throws and nothing is written.
      const text = thoughtText(thought);
      if (saved !== undefined && savedRecordText(saved) === text && raw.has(path)) {
        written.set(thought.id, thought);
        continue;
      }
      const keep = this.keeps.get(path);
      next.set(path, keep === undefined ? text : writeThoughtFile(thought, keep, path));
      written.set(thought.id, thought);
    }
    next.set(LAYOUT_PATH, settings.layout);
    next.set(BUILDER_PATH, settings.builder);
    if (!next.has(WORKSPACE_PATH))
      next.set(WORKSPACE_PATH, indentedJson({ version: 1, name: 'KaviloWorkspace' }));
    if (!next.has(SETTINGS_PATH))
      next.set(SETTINGS_PATH, indentedJson({ version: 1, aiTransport: AI_TRANSPORT }));

    const batch = next.differences();
    try {
      await this.files.commit(batch);
    } catch (failure) {
      throw toError(failure);
    }
    next.applyTo(raw);
    this.rawTexts = raw;
    for (const [id, thought] of written) this.savedRecords.set(id, thought);
    if (present) {
      for (const [id, path] of this.thoughtPaths) {
        if (!present.has(id)) {
          this.savedRecords.delete(id);
          this.keeps.delete(path);
        }
      }
    }
    this.thoughtPaths = paths;
    // A change taken from disk while the batch was committed has moved `generation` on, so the next
    // save looks at all. A copy, because a caller may change its array in place; copying pointers
    // costs next to nothing.
    this.lastSaved = { thoughts: state.thoughts.slice(), generation };
  }
}

/** A list that differs from the last saved one in more places than this is compared in full. */
const REPLACED_IN_PLACE_LIMIT = 64;

/**
 * The records of `after` that replace those of `before` at the same places and with the same ids,
 * or null when the lists differ otherwise (a thought added, removed, moved, or given another id).
 */
function replacedInPlace(before: readonly Thought[], after: readonly Thought[]): Thought[] | null {
  if (before.length !== after.length) return null;
  const replaced: Thought[] = [];
  for (let i = 0; i < after.length; i += 1) {
    const thought = after[i]!;
    if (thought === before[i]) continue;
    if (thought.id !== before[i]!.id || replaced.length === REPLACED_IN_PLACE_LIMIT) return null;
    replaced.push(thought);
  }
  return replaced;
}

/** The settings record from layout.json and builder.json, with what went wrong reading them. */
function readSettings(
  raw: ReadonlyMap<string, string>,
  skippedReasons: ReadonlyMap<string, string>,
): { workspace: WorkspaceSettings; blocked: boolean; warnings: LoadWarning[] } {
  const warnings: LoadWarning[] = [];
  let blocked = false;
  let workspace = defaultWorkspaceSettings();
  const layoutText = raw.get(LAYOUT_PATH);
  if (skippedReasons.has(LAYOUT_PATH)) {
    blocked = true;
    warnings.push({ message: LAYOUT_INVALID, path: LAYOUT_PATH, reason: skippedReasons.get(LAYOUT_PATH)! });
  } else if (layoutText !== undefined && layoutText !== '') {
    const json = isJsonText(layoutText);
    const checked = json.ok ? checkWorkspaceSettings(json.value) : undefined;
    if (checked?.ok) {
      workspace = checked.value;
    } else {
      blocked = true;
      warnings.push({ message: LAYOUT_INVALID });
    }
  }
  const builderText = raw.get(BUILDER_PATH);
  if (skippedReasons.has(BUILDER_PATH)) {
    blocked = true;
    warnings.push({
      message: BUILDER_INVALID,
      path: BUILDER_PATH,
      reason: skippedReasons.get(BUILDER_PATH)!,
    });
  } else if (builderText !== undefined && builderText !== '') {
    const json = isJsonText(builderText);
    const checked = json.ok ? checkChatMessages(json.value) : undefined;
    if (checked?.ok) {
      workspace = { ...workspace, builderMessages: checked.value };
    } else {
      blocked = true;
      warnings.push({ message: BUILDER_INVALID });
    }
  }

  return { workspace, blocked, warnings };
}

/**
 * The next set of file texts, held as the differences from `raw`: a save of one thought in a
 * large workspace then touches one entry, not a copy of every text.
 */
class NextFiles {
  // Path to its next text, or null when the file goes away; only paths that differ from `raw`.
  private readonly changed = new Map<string, string | null>();

  constructor(
    private readonly raw: ReadonlyMap<string, string>,
    private readonly unreadable: { has(path: string): boolean },
  ) {}

  /** Whether the path holds a file after this save; a file that could not be read always does. */
  has(path: string): boolean {
    if (this.unreadable.has(path)) return true;
    const change = this.changed.get(path);
    return change === undefined ? this.raw.has(path) : change !== null;
  }

  set(path: string, text: string): void {
    if (this.raw.get(path) === text) this.changed.delete(path);
    else this.changed.set(path, text);
  }

  remove(path: string): void {
    if (this.raw.has(path)) this.changed.set(path, null);
    else this.changed.delete(path);
  }

  /** Every path whose text differs: those of `raw` in its order, then new ones in the order added. */
  differences(): FileChange[] {
    const batch: FileChange[] = [];
    if (this.changed.size === 0) return batch;
    let existing = 0;
    for (const path of this.changed.keys()) if (this.raw.has(path)) existing += 1;
    if (existing === 1) {
      // One file replaced or removed (an edit): its place in `raw` needs no walk over every file.
      for (const [path, content] of this.changed) {
        const expected = this.raw.get(path);
        if (expected !== undefined) batch.push({ path, content, expected });
      }
    } else if (existing > 1) {
      for (const [path, expected] of this.raw) {
        const content = this.changed.get(path);
        if (content !== undefined) batch.push({ path, content, expected });
      }
    }
    for (const [path, content] of this.changed) {
      if (!this.raw.has(path) && content !== null) batch.push({ path, content, expected: null });
    }
    return batch;
  }

  /** Makes `raw` the next texts, once the batch has been committed. */
  applyTo(raw: Map<string, string>): void {
    for (const [path, content] of this.changed) {
      if (content === null) raw.delete(path);
      else raw.set(path, content);
    }
  }
}

/**
 * The file of a thought not saved before: `thoughts/<id>.md`, unless that name already holds a
 * file this save keeps (one that could not be read, or another thought's file), which must never
 * be overwritten; then the first free `thoughts/<id>-<n>.md`.
 */
function freePath(id: string, next: NextFiles): string {
  // `next` already holds every file this save keeps and every path given out so far.
  let path = `${THOUGHTS_FOLDER}${id}.md`;
  for (let n = 2; next.has(path); n += 1) path = `${THOUGHTS_FOLDER}${id}-${n}.md`;
  return path;
}
