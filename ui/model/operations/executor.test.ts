import { describe, expect, it } from 'vitest';
import { defaultWorkspaceSettings, RecordValidationError } from '../records';
import type { ToolCall } from '../records';
import { applyToolCall, operationParametersSchema, parseToolCall, workspaceOperations } from './index';
import { call, id, NOW, OPERATION_NAMES, snapshot, thought } from './testSupport';

function rawCall(name: string, args: string): ToolCall {
  return { id: 'call-1', type: 'function', function: { name, arguments: args } };
}

describe('workspaceOperations', () => {
  it('holds the twenty operations in the order they are offered', () => {
    expect(workspaceOperations.map((operation) => operation.name)).toEqual(OPERATION_NAMES);
  });

  it.each(workspaceOperations.map((operation) => [operation.name, operation] as const))(
    '%s converts to a closed JSON Schema 2020-12 and refuses extra members',
    (_name, operation) => {
      const schema = operationParametersSchema(operation);
      expect(schema).toMatchObject({
        $schema: 'https://json-schema.org/draft/2020-12/schema',
        type: 'object',
        additionalProperties: false,
      });
      const required = (schema.required as string[] | undefined) ?? [];
      expect(required.every((member) => member in (schema.properties as object))).toBe(true);
      expect(operation.args.safeParse({ unexpected: 1 }).success).toBe(false);
    },
  );

  it('describes members as the tools expect them', () => {
    const schemaOf = (name: string) =>
      operationParametersSchema(workspaceOperations.find((o) => o.name === name)!);
    expect(schemaOf('set_sidebar_width').properties).toEqual({
      width: { type: 'integer', minimum: 200, maximum: 420 },
    });
    expect(schemaOf('set_font_scale').properties).toEqual({
      scale: { type: 'number', minimum: 0.85, maximum: 1.3 },
    });
    expect(schemaOf('create_thought')).not.toHaveProperty('required');
    expect(schemaOf('reorder_navigation').properties).toEqual({
      items: {
        type: 'array',
        minItems: 3,
        maxItems: 3,
        items: { type: 'string', enum: ['thoughts', 'graph', 'builder'] },
      },
    });
    expect(schemaOf('add_tag')).toMatchObject({
      properties: {
        thoughtId: { type: 'string', format: 'uuid', pattern: expect.any(String) },
        tag: { type: 'string', minLength: 1, maxLength: 80 },
      },
      required: ['thoughtId', 'tag'],
    });
  });
});

describe('parseToolCall', () => {
  it('returns the validated arguments with texts trimmed', () => {
    const parsed = parseToolCall(call('rename_thought', { id: id(1), title: '  Gamma \n' }));
    expect(parsed).toMatchObject({ name: 'rename_thought', args: { id: id(1), title: 'Gamma' } });
  });

  it('keeps a search query as given', () => {
    expect(parseToolCall(call('search_thoughts', { query: '  two words ' })).args).toEqual({
      query: '  two words ',
    });
  });

  it.each([
    ['an unknown name', rawCall('format_disk', '{}'), 'Unknown Builder tool'],
    ['a name inherited by every object', rawCall('constructor', '{}'), 'Unknown Builder tool'],
    ['the prototype key as a name', rawCall('__proto__', '{}'), 'Unknown Builder tool'],
    [
      'arguments that are not an object',
      rawCall('list_thoughts', 'null'),
      'Invalid arguments for list_thoughts',
    ],
    [
      'an array in place of the arguments',
      rawCall('list_thoughts', '[]'),
      'Invalid arguments for list_thoughts',
    ],
    [
      'an extra member',
      call('set_sidebar_width', { width: 300, reason: 'narrower' }),
      'Invalid arguments for set_sidebar_width',
    ],
  ])('refuses %s', (_name, toolCall, message) => {
    expect(() => parseToolCall(toolCall)).toThrow(message);
  });

  it('passes on the JSON parser’s own message for text that is not JSON', () => {
    let parserMessage = '';
    try {
      JSON.parse('{width: 300');
    } catch (error) {
      parserMessage = (error as Error).message;
    }
    expect(() => parseToolCall(rawCall('set_sidebar_width', '{width: 300'))).toThrow(parserMessage);
  });

  it('checks the name before the arguments', () => {
    expect(() => parseToolCall(rawCall('no_such_tool', 'not json'))).toThrow('Unknown Builder tool');
  });
});

describe('applyToolCall', () => {
  const start = snapshot([thought(1, 'Alpha', { tags: ['work'] }), thought(2, 'Beta')]);

  it('never shares anything with its input', () => {
    const { next } = applyToolCall(start, call('get_workspace_state'));
    expect(next).toEqual(start);
    expect(next.thoughts[0]).not.toBe(start.thoughts[0]);
    expect(next.workspace.layout).not.toBe(start.workspace.layout);
    next.thoughts[0]!.tags.push('changed');
    expect(start.thoughts[0]?.tags).toEqual(['work']);
  });

  it('leaves its input as it was when a call fails', () => {
    const before = JSON.stringify(start);
    expect(() => applyToolCall(start, call('add_tag', { thoughtId: id(9), tag: 'x' }))).toThrow();
    expect(JSON.stringify(start)).toBe(before);
  });

  it('reports a change to thoughts without a layout change, and a layout change as both', () => {
    expect(applyToolCall(start, call('add_tag', { thoughtId: id(2), tag: 'x' }), { now: NOW })).toMatchObject(
      {
        changed: true,
        layoutChanged: false,
      },
    );
    expect(applyToolCall(start, call('set_theme', { theme: 'light' }))).toMatchObject({
      changed: true,
      layoutChanged: true,
    });
  });

  it('refuses to hand back an invalid Layout', () => {
    const settings = defaultWorkspaceSettings();
    settings.layout.sidebar.width = 500;
    const broken = { thoughts: [], workspace: settings };
    expect(() => applyToolCall(broken, call('set_theme', { theme: 'dark' }))).toThrow(RecordValidationError);
  });
});
