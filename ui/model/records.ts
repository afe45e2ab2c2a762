// The workspace records: schemas, types, defaults and factories. Import records from here.
export * from './records/common';
export * from './records/graphPhysics';
export * from './records/attachment';
export * from './records/block';
export * from './records/thought';
export * from './records/layout';
export * from './records/chatMessage';
export * from './records/workspaceSettings';
export * from './records/componentPlacement';
