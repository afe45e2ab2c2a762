// The page's one builder store, bound to the application store and the host's relay.
import { appStore } from '../model/store';
import { createBuilderStore } from './builderStore';
import { hostBuilderChatClient } from './chatClient';

export const builderStore = createBuilderStore({ app: appStore, client: hostBuilderChatClient });
