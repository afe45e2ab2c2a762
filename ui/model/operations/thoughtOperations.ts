// Operations on whole thoughts: list, read, search, create, rename and delete.
import { z } from 'zod';
import { translate } from '../../shell/i18n/translate';
import { assertTitleAvailable, renameThought } from '../links';
import { DEFAULT_THOUGHT_TITLE, newThought } from '../records';
import type { Thought } from '../records';
import { searchThoughts } from '../search';
import { defineOperation, findThought, identifierArg, ok, titleArg } from './types';
import type { JsonValue, WorkspaceOperation } from './types';

/**
 * A thought as a result reports it: every block copied, attachments reduced to `id` and `name`
 * so that no data URL ever reaches the model; a block without attachments stays without them.
 */
export function withoutAttachmentData(thought: Thought): JsonValue {
  const blocks = thought.blocks.map((block) =>
    block.attachments === undefined
      ? block
      : { ...block, attachments: block.attachments.map(({ id, name }) => ({ id, name })) },
  );
  return structuredClone({ ...thought, blocks });
}

const listThoughts = defineOperation({
  name: 'list_thoughts',
  args: z.strictObject({}),
  apply: (snapshot) => ({
    next: snapshot,
    result: snapshot.thoughts.map(({ blocks, ...rest }) => ({
      ...structuredClone(rest),
      blockCount: blocks.length,
    })),
  }),
});

const createThought = defineOperation({
  name: 'create_thought',
  args: z.strictObject({ title: titleArg.optional() }),
  apply: (snapshot, { title }, { now }) => {
    const chosen = title ?? translate(DEFAULT_THOUGHT_TITLE, snapshot.workspace.language);
    assertTitleAvailable(snapshot.thoughts, chosen);
    const thought = { ...newThought(chosen), createdAt: now, updatedAt: now };
    return {
      next: { ...snapshot, thoughts: [...snapshot.thoughts, thought] },
      result: { id: thought.id, title: thought.title },
    };
  },
});

const renameThoughtOperation = defineOperation({
  name: 'rename_thought',
  args: z.strictObject({ id: identifierArg, title: titleArg }),
  apply: (snapshot, { id, title }, { now }) => ({
    next: { ...snapshot, thoughts: renameThought(snapshot.thoughts, id, title, now) },
    result: ok(),
  }),
});

const deleteThought = defineOperation({
  name: 'delete_thought',
  args: z.strictObject({ id: identifierArg }),
  apply: (snapshot, { id }) => {
    findThought(snapshot, id);
    // Parent ids and wiki-link texts that name it stay: they are the user's words, and a link
    // written by title starts to work again if a thought of that title appears.
    const thoughts = snapshot.thoughts
      .filter((thought) => thought.id !== id)
      .map((thought) =>
        thought.links.includes(id)
          ? { ...thought, links: thought.links.filter((link) => link !== id) }
          : thought,
      );
    return { next: { ...snapshot, thoughts }, result: ok() };
  },
});

const getThought = defineOperation({
  name: 'get_thought',
  args: z.strictObject({ id: identifierArg }),
  apply: (snapshot, { id }) => ({ next: snapshot, result: withoutAttachmentData(findThought(snapshot, id)) }),
});

const searchThoughtsOperation = defineOperation({
  name: 'search_thoughts',
  args: z.strictObject({ query: z.string().max(1000) }),
  apply: (snapshot, { query }) => ({
    next: snapshot,
    result: searchThoughts(snapshot.thoughts, query).map(withoutAttachmentData),
  }),
});

/** The thought operations in the order the builder offers them. */
export const thoughtOperations: readonly WorkspaceOperation[] = [
  listThoughts,
  createThought,
  renameThoughtOperation,
  deleteThought,
  getThought,
  searchThoughtsOperation,
];
