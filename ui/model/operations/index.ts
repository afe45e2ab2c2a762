// The twenty workspace operations: the table, the executor that applies one call to a snapshot,
// and the preview of a batch. The store's `runWorkspaceOperation` and the builder's tool loop both
// go through here.
export {
  applyToolCall,
  findOperation,
  InvalidArgumentsError,
  operationParametersSchema,
  parseToolCall,
  UNKNOWN_TOOL,
  workspaceOperations,
} from './executor';
export type { ApplyOptions, ParsedToolCall, ToolCallOutcome } from './executor';
export { previewChanges } from './preview';
export { CANNOT_LINK_TO_ITSELF } from './relationOperations';
export { withoutAttachmentData } from './thoughtOperations';
export type {
  JsonValue,
  OperationContext,
  OperationOutcome,
  WorkspaceOperation,
  WorkspaceSnapshot,
} from './types';
