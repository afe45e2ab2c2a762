// Other tools read our frontmatter with YAML 1.1 readers: js-yaml 3 inside gray-matter and
// front-matter, PyYAML, pandoc. What we write must read as the same text there too.
import { spawnSync } from 'node:child_process';
import matter from 'gray-matter';
import jsYaml from 'js-yaml';
import { describe, expect, it } from 'vitest';
import { misreadByYaml11, readFrontmatter, writeFrontmatter } from './frontmatter';
import type { ThoughtFrontmatter } from './frontmatter';
import { serializeThought } from './thoughtFile';

const ID = '3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90';
const T1 = '2025-03-01T09:30:00.000Z';
const base: ThoughtFrontmatter = {
  id: ID,
  title: 'Reading list',
  createdAt: T1,
  updatedAt: T1,
  parentId: null,
  tags: [],
  links: [],
};

// Each is plain text to the core schema and something else to a YAML 1.1 reader (or breaks it).
const MISREAD = [
  ['base 60 integer', '12:30'],
  ['base 60 with hours', '1:20:30'],
  ['base 60 float', '190:20:30.15'],
  ['date', '2024-01-01'],
  ['date with short parts', '2024-1-1'],
  ['timestamp with an offset', '2001-12-14t21:59:43.10-05:00'],
  ['spaced timestamp', '2001-12-14 21:59:43.10 -5'],
  ['timestamp without a fraction', '2025-03-01T09:30:00Z'],
  ['boolean yes', 'yes'],
  ['boolean No', 'No'],
  ['boolean ON', 'ON'],
  ['boolean off', 'off'],
  ['boolean y', 'y'],
  ['boolean N', 'N'],
  ['underscored integer', '1_000'],
  ['binary integer', '0b101'],
  ['underscored float', '1_000.5'],
  ['grouped integer', '1,000'],
  ['merge key', '<<'],
  ['value indicator', '='],
  ['tab inside', 'a\tb'],
  ['next line (NEL)', 'x\u0085y'],
  ['line separator', 'a\u2028b'],
  ['paragraph separator', 'c\u2029d'],
  ['separator at the end', 'end\u2028'],
] as const;

// Plain to both: these must stay plain, or every existing file would be rewritten for nothing.
const PLAIN = ['Reading list', '12:3a', 'v1.2', 'yesterday', 'a-b', '2024 plans', 'Без названия'];

function frontmatterOf(text: string): string {
  return text.slice(4, text.indexOf('\n---\n') + 1);
}

describe('misreadByYaml11', () => {
  it.each(MISREAD)('flags a %s', (_case, text) => {
    expect(misreadByYaml11(text)).toBe(true);
  });

  it.each(PLAIN.map((text) => [text]))('leaves %j alone', (text) => {
    expect(misreadByYaml11(text)).toBe(false);
  });

  it('leaves the timestamps this system writes alone, since they print back as the same text', () => {
    expect(misreadByYaml11(T1)).toBe(false);
    expect(misreadByYaml11('2025-02-30T09:30:00.000Z')).toBe(true);
  });
});

describe('writeFrontmatter for YAML 1.1 readers', () => {
  it.each(MISREAD)(
    'writes a %s so that js-yaml 3, gray-matter and our reader read the same text',
    (_c, text) => {
      const fm = { ...base, title: text, tags: [text, `tag ${text}`] };
      const written = writeFrontmatter(fm);
      expect(readFrontmatter(written)).toStrictEqual(fm);

      const old = jsYaml.safeLoad(written) as Record<string, unknown>;
      expect(old.title).toBe(text);
      expect(old.tags).toEqual([text, `tag ${text}`]);

      const file = serializeThought({ ...fm, blocks: [] });
      const { data } = matter(file);
      // A thought's title is trimmed when it is written; tags are not.
      expect(data.title).toBe(text.trim());
      expect(data.tags).toEqual([text, `tag ${text}`]);
    },
  );

  it.each(PLAIN.map((text) => [text]))('keeps %j plain', (text) => {
    expect(writeFrontmatter({ ...base, title: text })).toContain(`\ntitle: ${text}\n`);
  });

  it('leaves the reference example’s timestamps plain; gray-matter reads them as the same moment', () => {
    const file = serializeThought({ ...base, blocks: [] });
    expect(frontmatterOf(file)).toBe(writeFrontmatter(base));
    expect(file).toContain(`\ncreatedAt: ${T1}\n`);
    const { data } = matter(file);
    expect((data.createdAt as Date).toISOString()).toBe(T1);
  });

  const python = spawnSync('python3', ['-c', 'import yaml'], { encoding: 'utf8' });
  it.skipIf(python.status !== 0)('writes every case so that PyYAML reads the same text', () => {
    const documents = MISREAD.map(([, text]) => writeFrontmatter({ ...base, title: text, tags: [text] }));
    const script =
      'import json, sys, yaml\n' +
      'docs = json.load(sys.stdin)\n' +
      'print(json.dumps([[d["title"], d["tags"][0]] for d in map(yaml.safe_load, docs)]))';
    const run = spawnSync('python3', ['-c', script], { input: JSON.stringify(documents), encoding: 'utf8' });
    expect(run.stderr).toBe('');
    expect(JSON.parse(run.stdout)).toEqual(MISREAD.map(([, text]) => [text, text]));
  });
});
