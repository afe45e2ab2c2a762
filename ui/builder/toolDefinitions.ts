// The tools offered to the model: one per workspace operation, in the operations table's order,
// each with its parameters as JSON Schema derived from the very zod schema the operation checks
// its arguments with. Nothing here restates an argument rule by hand.
import { operationParametersSchema, workspaceOperations } from '../model/operations';
import type { WorkspaceOperation } from '../model/operations';

export interface ToolDefinition {
  type: 'function';
  function: {
    name: string;
    description: string;
    parameters: Record<string, unknown>;
  };
}

const DESCRIPTION_TAIL =
  '. Changes require user preview approval. Width is in pixels. Use IDs from list_thoughts; never invent IDs.';

/** "set sidebar width. Changes require …" for `set_sidebar_width`. */
export function toolDescription(name: string): string {
  return name.replaceAll('_', ' ') + DESCRIPTION_TAIL;
}

/**
 * The operation's argument schema as a tool's `parameters`. zod already writes the members the
 * model needs (`$schema`, bounds, `enum`, `format` and `pattern` of identifiers, `additionalProperties`
 * false); an empty `required` list, which some providers refuse, is left out.
 */
export function toolParameters(operation: WorkspaceOperation): Record<string, unknown> {
  const schema = operationParametersSchema(operation);
  if (Array.isArray(schema.required) && schema.required.length === 0) {
    const { required: _none, ...rest } = schema;
    return rest;
  }
  return schema;
}

function buildToolDefinitions(): ToolDefinition[] {
  return workspaceOperations.map((operation) => ({
    type: 'function',
    function: {
      name: operation.name,
      description: toolDescription(operation.name),
      parameters: toolParameters(operation),
    },
  }));
}

let cached: readonly ToolDefinition[] | undefined;

/** The twenty tool definitions sent with every builder request; built once, never changed. */
export function builderToolDefinitions(): readonly ToolDefinition[] {
  cached ??= Object.freeze(buildToolDefinitions());
  return cached;
}
