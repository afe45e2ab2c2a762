// Every English text a view hands to the translator must have a Russian entry; otherwise a
// Russian interface silently shows English. This scans the interface sources for translator
// calls with literal texts, so a stray text fails here instead of on a user's screen.

import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { hasDictionaryEntry } from './dictionary';

const translatingCallees = new Set(['t', 'translate']);

function calleeName(expression: ts.Expression): string | undefined {
  if (ts.isIdentifier(expression)) return expression.text;
  if (ts.isPropertyAccessExpression(expression)) return expression.name.text;
  return undefined;
}

function literalTexts(argument: ts.Expression): string[] {
  if (ts.isStringLiteral(argument) || ts.isNoSubstitutionTemplateLiteral(argument)) return [argument.text];
  if (ts.isParenthesizedExpression(argument)) return literalTexts(argument.expression);
  if (ts.isConditionalExpression(argument)) {
    return [...literalTexts(argument.whenTrue), ...literalTexts(argument.whenFalse)];
  }
  return [];
}

/** The literal first arguments of `t(…)`, `x.t(…)` and `translate(…)` calls in one source file. */
function translatedLiterals(fileName: string, source: string): string[] {
  const file = ts.createSourceFile(fileName, source, ts.ScriptTarget.Latest, false, ts.ScriptKind.TSX);
  const found: string[] = [];
  const visit = (node: ts.Node): void => {
    if (ts.isCallExpression(node) && node.arguments[0]) {
      const name = calleeName(node.expression);
      if (name !== undefined && translatingCallees.has(name)) found.push(...literalTexts(node.arguments[0]));
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

const uiRoot = fileURLToPath(new URL('../../', import.meta.url));
const ownFolder = fileURLToPath(new URL('./', import.meta.url));

function interfaceSources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return path + '/' === ownFolder ? [] : interfaceSources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

describe('translatedLiterals', () => {
  it('finds literal texts passed to the translator, and nothing else', () => {
    const source = [
      "const a = tr.t('Close');",
      'const b = <p>{t("Open {name}", { name })}</p>;',
      'const c = t(`Retry`) + t(busy ? "Saving…" : \'Saved locally\');',
      "const d = translate('Untitled Thought', language);",
      "const e = t(variable) + test('Close me') + tr.message('Workspace is busy') + t(`Hi ${x}`);",
    ].join('\n');
    expect(translatedLiterals('fixture.tsx', source)).toEqual([
      'Close',
      'Open {name}',
      'Retry',
      'Saving…',
      'Saved locally',
      'Untitled Thought',
    ]);
  });
});

describe('interface texts', () => {
  // Reads every interface source: allowed more than the default time on a busy machine.
  it('has a dictionary entry for every literal text passed to the translator', () => {
    const missing = interfaceSources(uiRoot).flatMap((path) =>
      translatedLiterals(path, readFileSync(path, 'utf8'))
        .filter((text) => !hasDictionaryEntry(text))
        .map((text) => `${relative(uiRoot, path)}: ${JSON.stringify(text)}`),
    );
    expect(missing).toEqual([]);
  }, 60_000);
});
