// Turning a picked or recorded file into an Attachment, with the size, type and picture limits,
// and the limits of the pending list a block will carry.
import { attachmentSchema, newId } from '../../model/records';
import type { Attachment } from '../../model/records';

export const FILE_BYTES_MAX = 8_388_608;
export const PICTURE_PIXELS_MAX = 40_000_000;
export const PENDING_ATTACHMENTS_MAX = 8;
export const PENDING_DATA_MAX = 24_000_000;
const NAME_MAX = 240;

// Single texts holding both languages: they contain Cyrillic, so they reach the screen unchanged.
export const FILE_SIZE_FAILURE = 'Файл должен быть не больше 8 МБ / File must be between 1 byte and 8 MB.';
export const FILE_READ_FAILURE = 'Не удалось прочитать файл / Cannot read file';
export const FILE_FORMAT_FAILURE =
  'Поддерживаются JPG, PNG, WebP, GIF, MP3, M4A, WAV, OGG и WebM. / Unsupported file format.';
export const PICTURE_SIZE_FAILURE = 'Изображение слишком большое / Image exceeds 40 megapixels';
export const PICTURE_INVALID_FAILURE = 'Повреждённое изображение / Invalid image';

/** The list limit, an inline pair chosen by the interface language. */
export const PENDING_LIMIT_FAILURE = {
  en: 'Up to 8 files and 18 MB per message.',
  ru: 'До 8 файлов и 18 МБ на сообщение.',
} as const;

export const PICKER_TYPES = [
  'image/png',
  'image/jpeg',
  'image/webp',
  'image/gif',
  'audio/mpeg',
  'audio/mp4',
  'audio/wav',
  'audio/x-wav',
  'audio/ogg',
  'audio/webm',
] as const;

/** The platform facilities a conversion needs; the page's defaults use the web view's own. */
export interface MediaServices {
  /** The file as a data URL. */
  readDataUrl(file: Blob): Promise<string>;
  /** The width and height of a picture; fails when it cannot be decoded. */
  pictureSize(dataUrl: string): Promise<{ width: number; height: number }>;
}

function readDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(reader.error));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

function pictureSize(dataUrl: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
    image.onerror = () => reject(new Error('undecodable'));
    image.src = dataUrl;
  });
}

export const webMediaServices: MediaServices = { readDataUrl, pictureSize };

/** A file's name for the attachment: cut to 240 characters, "Recording" when it has none. */
function attachmentName(name: string): string {
  if (name === '') return 'Recording';
  const cut = name.slice(0, NAME_MAX);
  const last = cut.charCodeAt(cut.length - 1);
  // Half of a surrogate pair would not survive being written as UTF-8.
  return cut.length === NAME_MAX && last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/**
 * One file as a validated Attachment, or a failure with one of the bilingual messages: size
 * (0 bytes or over 8 MiB), read, format (anything the Attachment rules refuse), and for images
 * picture size (over 40 megapixels) or an undecodable picture.
 */
export async function fileToAttachment(
  file: File,
  services: MediaServices = webMediaServices,
): Promise<Attachment> {
  if (file.size < 1 || file.size > FILE_BYTES_MAX) throw new Error(FILE_SIZE_FAILURE);
  let data: string;
  try {
    data = await services.readDataUrl(file);
  } catch {
    throw new Error(FILE_READ_FAILURE);
  }
  const parsed = attachmentSchema.safeParse({ id: newId(), name: attachmentName(file.name), data });
  if (!parsed.success) throw new Error(FILE_FORMAT_FAILURE);
  const attachment = parsed.data;
  if (attachment.data.startsWith('data:image/')) {
    let size: { width: number; height: number };
    try {
      size = await services.pictureSize(attachment.data);
    } catch {
      throw new Error(PICTURE_INVALID_FAILURE);
    }
    if (size.width * size.height > PICTURE_PIXELS_MAX) throw new Error(PICTURE_SIZE_FAILURE);
  }
  return attachment;
}

/** Whether a pending list stays within 8 attachments and 24,000,000 characters of data. */
export function withinPendingLimits(list: readonly Attachment[]): boolean {
  if (list.length > PENDING_ATTACHMENTS_MAX) return false;
  let total = 0;
  for (const attachment of list) total += attachment.data.length;
  return total <= PENDING_DATA_MAX;
}

/** The kind of media an attachment holds, read from its data URL. */
export function attachmentKind(attachment: Attachment): 'image' | 'audio' {
  return attachment.data.startsWith('data:image/') ? 'image' : 'audio';
}

/** Converts every file at once; one failure fails the whole choice, so nothing is half added. */
export function convertFiles(
  files: readonly File[],
  services: MediaServices = webMediaServices,
): Promise<Attachment[]> {
  return Promise.all(files.map((file) => fileToAttachment(file, services)));
}

/** The pending list followed by the new attachments, or the list-limit failure in the interface language. */
export function appendPending(
  pending: readonly Attachment[],
  added: readonly Attachment[],
  language: 'en' | 'ru',
): Attachment[] {
  const next = [...pending, ...added];
  if (!withinPendingLimits(next)) throw new Error(PENDING_LIMIT_FAILURE[language]);
  return next;
}
