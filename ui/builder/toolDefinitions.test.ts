import { describe, expect, it } from 'vitest';
import { workspaceOperations } from '../model/operations';
import { OPERATION_NAMES } from '../model/operations/testSupport';
import { identifierSchema } from '../model/records';
import { builderToolDefinitions, toolDescription } from './toolDefinitions';

type Schema = Record<string, unknown>;

const parametersOf = (name: string): Schema => {
  const tool = builderToolDefinitions().find((candidate) => candidate.function.name === name);
  if (!tool) throw new Error(`no tool ${name}`);
  return tool.function.parameters;
};
const propertyOf = (name: string, member: string): Schema =>
  (parametersOf(name).properties as Record<string, Schema>)[member]!;

describe('builderToolDefinitions', () => {
  it('offers one function tool per operation, in the table order', () => {
    const tools = builderToolDefinitions();
    expect(tools.map((tool) => tool.function.name)).toEqual(OPERATION_NAMES);
    expect(workspaceOperations.map((operation) => operation.name)).toEqual(OPERATION_NAMES);
    expect(tools.every((tool) => tool.type === 'function')).toBe(true);
  });

  it('describes each tool by its name and the fixed rules', () => {
    expect(builderToolDefinitions()[0]!.function.description).toBe(
      'get workspace state. Changes require user preview approval. Width is in pixels. Use IDs from list_thoughts; never invent IDs.',
    );
    expect(toolDescription('set_sidebar_width')).toMatch(/^set sidebar width\. Changes require/);
  });

  it.each(OPERATION_NAMES)('gives %s a closed 2020-12 object schema', (name) => {
    const parameters = parametersOf(name);
    expect(parameters.$schema).toBe('https://json-schema.org/draft/2020-12/schema');
    expect(parameters.type).toBe('object');
    expect(parameters.additionalProperties).toBe(false);
    expect(typeof parameters.properties).toBe('object');
    // An empty `required` is left out rather than sent.
    if ('required' in parameters) expect((parameters.required as unknown[]).length).toBeGreaterThan(0);
  });

  it.each([
    ['get_workspace_state', undefined],
    ['list_thoughts', undefined],
    ['create_thought', undefined],
    ['set_sidebar_width', ['width']],
    ['set_panel_visibility', ['panel', 'visible']],
    ['rename_thought', ['id', 'title']],
    ['link_thoughts', ['sourceId', 'targetId']],
    ['add_tag', ['thoughtId', 'tag']],
  ])('lists the required members of %s', (name, required) => {
    expect(parametersOf(name).required).toEqual(required);
  });

  it.each([
    ['set_sidebar_width', 'width', { type: 'integer', minimum: 200, maximum: 420 }],
    ['set_right_panel_width', 'width', { type: 'integer', minimum: 220, maximum: 440 }],
    ['set_font_scale', 'scale', { type: 'number', minimum: 0.85, maximum: 1.3 }],
    ['set_sidebar_collapsed', 'collapsed', { type: 'boolean' }],
    ['set_density', 'mode', { type: 'string', enum: ['comfortable', 'compact'] }],
    ['set_theme', 'theme', { type: 'string', enum: ['light', 'dark', 'system'] }],
    ['set_default_view', 'view', { type: 'string', enum: ['thoughts', 'graph', 'builder'] }],
    [
      'set_panel_visibility',
      'panel',
      { type: 'string', enum: ['sidebar', 'rightPanel', 'graphNavigation', 'aiBuilderNavigation'] },
    ],
    ['create_thought', 'title', { type: 'string', minLength: 1, maxLength: 200 }],
    ['add_tag', 'tag', { type: 'string', minLength: 1, maxLength: 80 }],
    ['search_thoughts', 'query', { type: 'string', maxLength: 1000 }],
    [
      'reorder_navigation',
      'items',
      {
        type: 'array',
        minItems: 3,
        maxItems: 3,
        items: { type: 'string', enum: ['thoughts', 'graph', 'builder'] },
      },
    ],
  ])('writes %s.%s with its bounds', (name, member, expected) => {
    expect(propertyOf(name, member)).toEqual(expected);
  });

  const identifierMembers = [
    ['rename_thought', 'id'],
    ['delete_thought', 'id'],
    ['get_thought', 'id'],
    ['link_thoughts', 'sourceId'],
    ['link_thoughts', 'targetId'],
    ['unlink_thoughts', 'sourceId'],
    ['unlink_thoughts', 'targetId'],
    ['add_tag', 'thoughtId'],
    ['remove_tag', 'thoughtId'],
  ] as const;

  it.each(identifierMembers)('marks %s.%s as a uuid with the identifier pattern', (name, member) => {
    const schema = propertyOf(name, member);
    expect(schema).toMatchObject({ type: 'string', format: 'uuid' });
    expect(typeof schema.pattern).toBe('string');
  });

  it.each([
    ['0f8fad5b-d9cb-469f-a165-70867728950e', true],
    ['0F8FAD5B-D9CB-169F-B165-70867728950E', true],
    ['00000000-0000-0000-0000-000000000000', true],
    ['ffffffff-ffff-ffff-ffff-ffffffffffff', true],
    ['0f8fad5b-d9cb-069f-a165-70867728950e', false],
    ['0f8fad5b-d9cb-969f-a165-70867728950e', false],
    ['0f8fad5b-d9cb-469f-c165-70867728950e', false],
    ['0f8fad5b-d9cb-469f-a165-70867728950', false],
    ['not-an-id', false],
  ])('the pattern agrees with the record rule on %s', (text, valid) => {
    const pattern = new RegExp(propertyOf('delete_thought', 'id').pattern as string);
    expect(pattern.test(text)).toBe(valid);
    expect(identifierSchema.safeParse(text).success).toBe(valid);
  });

  it('is built once and shared by every request', () => {
    expect(builderToolDefinitions()).toBe(builderToolDefinitions());
  });
});
