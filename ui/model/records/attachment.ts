// Attachment: a media file attached to a block.
import { z } from 'zod';
import { identifierSchema, textSchema, utf16Length } from './common';

export const ATTACHMENT_DATA_MAX = 11_200_000;

/** The media types and the base64 data URL form an attachment may hold. */
export const attachmentDataPattern =
  /^data:(image\/(png|jpeg|webp|gif)|audio\/(webm|ogg|mp4|mpeg|wav|x-wav))(;codecs=[a-zA-Z0-9.,-]+)?;base64,[A-Za-z0-9+/]+={0,2}$/;

export const attachmentSchema = z.object({
  id: identifierSchema,
  name: textSchema(1, 240),
  data: z
    .string()
    .check(utf16Length(0, ATTACHMENT_DATA_MAX))
    .regex(attachmentDataPattern, 'Invalid data URL: expected a base64 image or audio data URL'),
});

export type Attachment = z.output<typeof attachmentSchema>;
