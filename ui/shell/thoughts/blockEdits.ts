// The changed thought for each edit the thought view makes. Records are values: every function
// returns a new thought and leaves its input as it was.
import { THOUGHT_NO_LONGER_EXISTS } from '../../model/links';
import type { Attachment, Block, Thought } from '../../model/records';
import { titleAfterFirstBlock } from './firstBlockTitle';

/** The thought without one block. */
export function withoutBlock(thought: Thought, blockId: string): Thought {
  return { ...thought, blocks: thought.blocks.filter((block) => block.id !== blockId) };
}

/** The thought with one block's content replaced exactly as typed, stamped `now`. */
export function withBlockContent(thought: Thought, blockId: string, content: string, now: string): Thought {
  return {
    ...thought,
    blocks: thought.blocks.map((block) =>
      block.id === blockId ? { ...block, content, updatedAt: now } : block,
    ),
  };
}

// A task item's start: its bullet or number, blanks, then the box "[ ]", "[x]" or "[X]".
const TASK_ITEM = /^(?:[-*+]|\d{1,9}[.)])[ \t]+\[([ xX])\]/;

/**
 * The text with the task box of the list item starting at `offset` ticked or cleared: "[ ]"
 * becomes "[x]", "[x]" and "[X]" become "[ ]", and nothing else changes. Null when no task item
 * starts there (the text changed since it was shown).
 */
export function toggleTaskAt(content: string, offset: number): string | null {
  const match = TASK_ITEM.exec(content.slice(offset));
  if (!match) return null;
  const at = offset + match[0].length - 2;
  return content.slice(0, at) + (match[1] === ' ' ? 'x' : ' ') + content.slice(at + 1);
}

/** Whether an edited text may be saved: text that is not blank, or a block with attachments. */
export function canSaveEdit(block: Block, text: string): boolean {
  return text.trim() !== '' || (block.attachments?.length ?? 0) > 0;
}

/** Existing content and recognised text joined by a blank line, empty parts left out. */
export function appendRecognizedText(content: string, text: string): string {
  return [content, text].filter((part) => part !== '').join('\n\n');
}

/**
 * The stored thought with recognised text appended to one block. The thought is read afresh from
 * the list, so an edit saved while recognition ran is kept; a thought deleted meanwhile fails.
 * A block deleted meanwhile changes nothing.
 */
export function withRecognizedText(
  thoughts: readonly Thought[],
  thoughtId: string,
  blockId: string,
  text: string,
  now: string,
): Thought {
  const thought = thoughts.find((candidate) => candidate.id === thoughtId);
  if (!thought) throw new Error(THOUGHT_NO_LONGER_EXISTS);
  const block = thought.blocks.find((candidate) => candidate.id === blockId);
  if (!block) return thought;
  return withBlockContent(thought, blockId, appendRecognizedText(block.content, text), now);
}

/** Whether the composer may send: some text that is not blank, or an attachment. */
export function canSend(text: string, pending: readonly Attachment[]): boolean {
  return text.trim() !== '' || pending.length > 0;
}

/**
 * The thought after the composer sends: a new block of the trimmed text (with the pending
 * attachments when there are any) appended, and the title taken from the first block when the
 * thought is still untitled and empty.
 */
export function withNewBlock(
  thought: Thought,
  typed: string,
  pending: readonly Attachment[],
  options: { id: string; now: string; untitled: string },
): Thought {
  const text = typed.trim();
  const block: Block = { id: options.id, content: text, createdAt: options.now, updatedAt: options.now };
  if (pending.length > 0) block.attachments = [...pending];
  return {
    ...thought,
    title: titleAfterFirstBlock(thought, text, options.untitled),
    blocks: [...thought.blocks, block],
  };
}
