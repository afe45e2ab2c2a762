import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { Attachment } from '../../model/records';
import { AttachmentComposer } from './AttachmentComposer';

function attachments(count: number): Attachment[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `0f8fad5b-d9cb-469f-a165-7086772895${String(i).padStart(2, '0')}`,
    name: `photo-${i}.png`,
    data: 'data:image/png;base64,AAAA',
  }));
}

/** The picker and voice-note buttons, and whether each is disabled. */
function controls(pending: Attachment[], disabled = false): Record<string, boolean> {
  const html = renderToStaticMarkup(
    <AttachmentComposer pending={pending} onChange={() => {}} disabled={disabled} />,
  );
  const result: Record<string, boolean> = {};
  for (const [, attributes, label] of html.matchAll(/<button([^>]*)>(?:<svg.*?<\/svg>)?([^<]*)<\/button>/g)) {
    if (label) result[label] = /\sdisabled=""/.test(attributes!);
  }
  return result;
}

describe('AttachmentComposer', () => {
  it.each([
    [0, false, { 'Photo / audio': false, 'Voice note': false }],
    [7, false, { 'Photo / audio': false, 'Voice note': false }],
    [8, false, { 'Photo / audio': true, 'Voice note': true }],
    [0, true, { 'Photo / audio': true, 'Voice note': true }],
  ])('with %i pending (composer disabled: %s) offers %j', (count, disabled, expected) => {
    expect(controls(attachments(count), disabled)).toEqual(expected);
  });

  it('labels each remove button with the attachment name', () => {
    const html = renderToStaticMarkup(
      <AttachmentComposer pending={attachments(2)} onChange={() => {}} disabled={false} />,
    );
    expect(html).toContain('aria-label="Remove attachment photo-0.png"');
    expect(html).toContain('aria-label="Remove attachment photo-1.png"');
  });
});
