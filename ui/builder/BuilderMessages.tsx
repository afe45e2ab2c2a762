// The conversation as the person sees it: their requests and the builder's answers, each a card
// with its eyebrow above Markdown. Answers can be kept in today's journal.
import { memo } from 'react';
import type { ChatMessage } from '../model/records';
import { BlockMarkdown } from '../shell/thoughts/BlockMarkdown';
import { StoreWikiLink } from '../shell/thoughts/StoreWikiLink';
import type { Translator } from '../shell/i18n';
import { shownMessages } from './conversation';
import { AddToJournalButton } from './JournalActions';

const MessageCard = memo(function MessageCard({
  role,
  content,
  eyebrow,
}: {
  role: 'user' | 'assistant';
  content: string;
  eyebrow: string;
}) {
  return (
    <li className={`builder-message builder-message-${role}`} data-testid={`builder-message-${role}`}>
      <div className="builder-message-meta">
        <span className="eyebrow">{eyebrow}</span>
        {role === 'assistant' && <AddToJournalButton text={content} />}
      </div>
      <BlockMarkdown content={content} WikiLink={StoreWikiLink} />
    </li>
  );
});

export function BuilderMessages({ messages, t }: { messages: readonly ChatMessage[]; t: Translator['t'] }) {
  const shown = shownMessages(messages);
  if (shown.length === 0) return null;
  return (
    <ol className="builder-messages" data-testid="builder-messages">
      {shown.map((message) => (
        <MessageCard
          key={message.index}
          role={message.role}
          content={message.content}
          eyebrow={message.role === 'user' ? t('YOU') : t('KAVILO BUILDER')}
        />
      ))}
    </ol>
  );
}
