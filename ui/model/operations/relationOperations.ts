// Operations that connect a thought to others or label it: explicit links and tags.
import { z } from 'zod';
import { normalizeTitle } from '../links';
import { defineOperation, findThought, identifierArg, ok, replaceThought, tagArg } from './types';
import type { OperationOutcome, WorkspaceOperation, WorkspaceSnapshot } from './types';

export const CANNOT_LINK_TO_ITSELF = 'Cannot link a Thought to itself';

const linkArgs = z.strictObject({ sourceId: identifierArg, targetId: identifierArg });

/**
 * Removes the target from the source's links and, when linking, appends it again, so a repeated
 * link moves to the end instead of appearing twice. Unlinking itself is refused as well, so the
 * two operations accept the same pairs.
 */
function changeLink(
  snapshot: WorkspaceSnapshot,
  { sourceId, targetId }: z.output<typeof linkArgs>,
  now: string,
  link: boolean,
): OperationOutcome {
  const source = findThought(snapshot, sourceId);
  const target = findThought(snapshot, targetId);
  if (source === target) throw new Error(CANNOT_LINK_TO_ITSELF);
  const next = replaceThought(snapshot, source.id, (thought) => {
    const links = thought.links.filter((id) => id !== target.id);
    if (link) links.push(target.id);
    return { ...thought, links, updatedAt: now };
  });
  return { next, result: ok() };
}

const tagArgs = z.strictObject({ thoughtId: identifierArg, tag: tagArg });

/**
 * Removes every tag that is the same as `tag` apart from case and surrounding blanks and, when
 * adding, appends `tag` as given, so re-adding a tag in another case replaces it.
 */
function changeTag(
  snapshot: WorkspaceSnapshot,
  { thoughtId, tag }: z.output<typeof tagArgs>,
  now: string,
  add: boolean,
): OperationOutcome {
  const thought = findThought(snapshot, thoughtId);
  const form = normalizeTitle(tag);
  const next = replaceThought(snapshot, thought.id, (current) => {
    const tags = current.tags.filter((existing) => normalizeTitle(existing) !== form);
    if (add) tags.push(tag);
    return { ...current, tags, updatedAt: now };
  });
  return { next, result: ok() };
}

const linkThoughts = defineOperation({
  name: 'link_thoughts',
  args: linkArgs,
  apply: (snapshot, args, { now }) => changeLink(snapshot, args, now, true),
});

const unlinkThoughts = defineOperation({
  name: 'unlink_thoughts',
  args: linkArgs,
  apply: (snapshot, args, { now }) => changeLink(snapshot, args, now, false),
});

const addTag = defineOperation({
  name: 'add_tag',
  args: tagArgs,
  apply: (snapshot, args, { now }) => changeTag(snapshot, args, now, true),
});

const removeTag = defineOperation({
  name: 'remove_tag',
  args: tagArgs,
  apply: (snapshot, args, { now }) => changeTag(snapshot, args, now, false),
});

/** The link and tag operations in the order the builder offers them. */
export const relationOperations: readonly WorkspaceOperation[] = [
  linkThoughts,
  unlinkThoughts,
  addTag,
  removeTag,
];
