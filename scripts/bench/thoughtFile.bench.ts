// The thought file format on a generated 10,000-thought workspace of about 4 KB per file:
// parseThought (with validation) and serializeThought per thought, plus where the time goes
// (frontmatter fast path against the yaml package, Thought validation alone). Target: parse and
// validation at most 20 µs per thought on average. Nothing here asserts a time.
import { performance } from 'node:perf_hooks';
import {
  DECLINED,
  readFrontmatterFast,
  readFrontmatterWithYaml,
  writeFrontmatterFast,
  writeFrontmatterWithYaml,
} from '../../ui/model/frontmatter';
import { validateThought } from '../../ui/model/records';
import type { Block, Thought } from '../../ui/model/records';
import { parseThought, serializeThought } from '../../ui/model/thoughtFile';
import { random, WORDS as BASE_WORDS } from './support';

const THOUGHTS = 10_000;
const ROUNDS = 5;
const WORDS = [...BASE_WORDS, ...'река камень лампа сад память'.split(' ')];

function uuid(next: () => number): string {
  const hex = (n: number) => Array.from({ length: n }, () => Math.floor(next() * 16).toString(16)).join('');
  return `${hex(8)}-${hex(4)}-4${hex(3)}-${'89ab'[Math.floor(next() * 4)]}${hex(3)}-${hex(12)}`;
}

export function generateWorkspace(seed: number, count = THOUGHTS): Thought[] {
  const next = random(seed);
  const pick = <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)]!;
  const words = (n: number) => Array.from({ length: n }, () => pick(WORDS)).join(' ');
  const stamp = () => new Date(Date.UTC(2024, 0, 1) + Math.floor(next() * 6e10)).toISOString();
  const ids = Array.from({ length: count }, () => uuid(next));
  // Mostly plain titles; some the writer must quote, fold or write with odd characters.
  const title = (n: number): string => {
    const r = next();
    if (r < 0.7) return `${words(1 + Math.floor(next() * 4))} ${n}`;
    if (r < 0.78) return `Notes: ${words(3)}`;
    if (r < 0.82) return String(2000 + (n % 50));
    if (r < 0.88) return `${words(2)}'s "${words(1)}"`;
    if (r < 0.94) return `#${words(2)} ${n}`;
    return `${words(18)} ${n}`; // longer than a line: folded
  };
  const paragraph = () => {
    const r = next();
    if (r < 0.15) return `- [ ] ${words(6)}\n- [x] ${words(5)}\n- ${words(8)}`;
    if (r < 0.25) return `## ${words(3)}`;
    if (r < 0.35) return `See [[${pick(ids).slice(0, 8)} ${pick(WORDS)}]] and **${words(2)}**.`;
    if (r < 0.4) return '```ts\nconst x = { a: 1 }; // <!-- kavilo:end -->\n```';
    return words(15 + Math.floor(next() * 30));
  };
  return ids.map((id, n) => {
    const created = stamp();
    const blocks: Block[] = [];
    let size = 0;
    const target = 1800 + next() * 2600;
    while (size < target) {
      const content = Array.from({ length: 1 + Math.floor(next() * 5) }, paragraph).join('\n\n');
      const block: Block = { id: uuid(next), content, createdAt: created, updatedAt: stamp() };
      if (next() < 0.03) {
        block.attachments = [
          {
            id: uuid(next),
            name: `${pick(WORDS)}.png`,
            data: `data:image/png;base64,${'iVBORw0KGgo'.repeat(20)}=`,
          },
        ];
      }
      blocks.push(block);
      size += content.length + 150;
    }
    return {
      id,
      title: title(n),
      createdAt: created,
      updatedAt: stamp(),
      parentId: next() < 0.2 ? pick(ids) : null,
      tags: Array.from({ length: Math.floor(next() * 4) }, () => (next() < 0.1 ? words(2) : pick(WORDS))),
      links: Array.from({ length: Math.floor(next() * 5) }, () => pick(ids)),
      blocks,
    };
  });
}

/** The best of several timed rounds, in milliseconds (the first round also warms up). */
function best(task: () => void): number {
  let fastest = Number.POSITIVE_INFINITY;
  for (let round = 0; round < ROUNDS; round++) {
    const start = performance.now();
    task();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

const perThought = (ms: number, count = THOUGHTS) => `${((ms * 1000) / count).toFixed(2)} µs/thought`;

export async function run(): Promise<void> {
  const thoughts = generateWorkspace(20250301);
  const texts = thoughts.map((t) => serializeThought(t));
  const bytes = texts.reduce((sum, text) => sum + Buffer.byteLength(text), 0);
  console.log(
    `workspace: ${THOUGHTS} thoughts, ${(bytes / THOUGHTS / 1024).toFixed(2)} KB per file on average`,
  );

  const frontmatters = texts.map((text) => text.slice(4, text.indexOf('\n---\n')));
  const fastRead = frontmatters.filter((fm) => readFrontmatterFast(fm) !== DECLINED).length;
  const records = thoughts.map((t) => {
    const { blocks: _, ...fm } = validateThought(t);
    return fm;
  });
  const fastWritten = records.filter((fm) => writeFrontmatterFast(fm) !== undefined).length;
  console.log(
    `fast paths: read ${fastRead}/${THOUGHTS} frontmatters, wrote ${fastWritten}/${THOUGHTS} (the rest go to the yaml package)`,
  );

  let parsed: Thought[] = [];
  const parseMs = best(() => {
    parsed = texts.map((text) => parseThought(text));
  });
  console.log(`parseThought + validation: ${perThought(parseMs)}, ${parseMs.toFixed(0)} ms in total`);

  const serializeMs = best(() => {
    for (const t of thoughts) serializeThought(t);
  });
  console.log(
    `serializeThought (validation included): ${perThought(serializeMs)}, ${serializeMs.toFixed(0)} ms in total`,
  );

  // Where the time goes.
  const validateMs = best(() => {
    for (const t of parsed) validateThought(t);
  });
  console.log(`  Thought validation alone: ${perThought(validateMs)}`);
  const fastMs = best(() => {
    for (const fm of frontmatters) readFrontmatterFast(fm);
  });
  console.log(`  frontmatter, fast reader (declining or not): ${perThought(fastMs)}`);
  const yamlSample = frontmatters.slice(0, 2000);
  const yamlMs = best(() => {
    for (const fm of yamlSample) readFrontmatterWithYaml(fm);
  });
  console.log(`  frontmatter, yaml package reader: ${perThought(yamlMs, yamlSample.length)}`);
  const yamlWriteSample = records.slice(0, 2000);
  const yamlWriteMs = best(() => {
    for (const fm of yamlWriteSample) writeFrontmatterWithYaml(fm);
  });
  console.log(
    `  frontmatter, yaml package writer (checked by reading back): ${perThought(yamlWriteMs, yamlWriteSample.length)}`,
  );

  const same = parsed.every((t, i) => serializeThought(t) === texts[i]);
  console.log(`every file reads back and writes the same text: ${same ? 'yes' : 'NO'}`);
}
