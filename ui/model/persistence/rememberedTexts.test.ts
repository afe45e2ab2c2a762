// A save reuses what it rendered for records it has seen before. Whatever sequence of edits,
// additions and deletions came first, its batch must equal that of a persistence which has
// never seen the records and renders everything afresh from the same files.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { block, id, thought } from '../operations/testSupport';
import { defaultWorkspaceSettings } from '../records';
import type { Thought, WorkspaceSettings } from '../records';
import { MemoryFileBackend } from '../storage/memoryFileBackend';
import type { FileChange } from '../storage/fileBackend';
import { WorkspacePersistence } from './workspacePersistence';

type Step =
  | { kind: 'add'; n: number }
  | { kind: 'edit'; at: number; text: string }
  | { kind: 'delete'; at: number }
  | { kind: 'language' };

const step: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant('add' as const), n: fc.integer({ min: 1, max: 30 }) }),
  fc.record({ kind: fc.constant('edit' as const), at: fc.nat(), text: fc.string({ maxLength: 12 }) }),
  fc.record({ kind: fc.constant('delete' as const), at: fc.nat() }),
  fc.record({ kind: fc.constant('language' as const) }),
);

function apply(state: { thoughts: Thought[]; workspace: WorkspaceSettings }, change: Step) {
  const { thoughts, workspace } = state;
  const at = 'at' in change && thoughts.length > 0 ? change.at % thoughts.length : -1;
  switch (change.kind) {
    case 'add':
      if (thoughts.some((t) => t.id === id(change.n))) return state;
      return { thoughts: [...thoughts, thought(change.n, `Thought ${change.n}`)], workspace };
    case 'edit': {
      if (at < 0) return state;
      const next = thoughts.slice();
      next[at] = { ...thoughts[at]!, blocks: [block(100, change.text)] };
      return { thoughts: next, workspace };
    }
    case 'delete':
      return at < 0 ? state : { thoughts: thoughts.filter((_, index) => index !== at), workspace };
    case 'language':
      return {
        thoughts,
        workspace: { ...workspace, language: workspace.language === 'en' ? 'ru' : 'en' },
      } as const;
  }
}

const byPath = (batch: FileChange[] | undefined) =>
  [...(batch ?? [])].sort((a, b) => (a.path < b.path ? -1 : 1));

describe('saving with remembered texts', () => {
  it('sends the same changes as a save that renders every record afresh', async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(step, { minLength: 1, maxLength: 12 }), async (steps) => {
        const backend = new MemoryFileBackend();
        const persistence = new WorkspacePersistence(backend);
        let state = { thoughts: [] as Thought[], workspace: defaultWorkspaceSettings() };
        await persistence.load();
        for (const change of steps) {
          state = apply(state, change);
          const fresh = new MemoryFileBackend(backend.snapshot());
          const reference = new WorkspacePersistence(fresh);
          await reference.load();
          await reference.save(structuredClone(state));
          await persistence.save(state);
          expect(byPath(backend.batches.at(-1))).toEqual(byPath(fresh.batches.at(-1)));
        }
      }),
      { numRuns: 60 },
    );
  });
});
