import { describe, expect, it } from 'vitest';
import { attachmentSchema } from '../../model/records';
import {
  appendPending,
  convertFiles,
  FILE_FORMAT_FAILURE,
  FILE_READ_FAILURE,
  FILE_SIZE_FAILURE,
  fileToAttachment,
  PICTURE_INVALID_FAILURE,
  PICTURE_SIZE_FAILURE,
  type MediaServices,
} from './fileToAttachment';

/** Reads a file as a data URL the way a web view does: its type, then its bytes in Base64. */
async function readDataUrl(file: Blob): Promise<string> {
  const bytes = Buffer.from(await file.arrayBuffer());
  return `data:${file.type || 'application/octet-stream'};base64,${bytes.toString('base64')}`;
}

/** Decodes only a PNG's header: enough to know its size, and to tell a PNG from noise. */
async function pictureSize(dataUrl: string): Promise<{ width: number; height: number }> {
  const bytes = Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
  if (bytes.length < 24 || bytes.toString('latin1', 1, 4) !== 'PNG') throw new Error('undecodable');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

const services: MediaServices = { readDataUrl, pictureSize };

function png(width: number, height: number, name = 'photo.png'): File {
  const header = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(header, 0);
  header.writeUInt32BE(13, 8);
  header.write('IHDR', 12, 'latin1');
  header.writeUInt32BE(width, 16);
  header.writeUInt32BE(height, 20);
  return new File([header], name, { type: 'image/png' });
}

function sized(bytes: number, name: string, type: string): File {
  return new File([new Uint8Array(bytes)], name, { type });
}

describe('fileToAttachment', () => {
  it.each([
    ['a 0-byte file', sized(0, 'empty.mp3', 'audio/mpeg'), FILE_SIZE_FAILURE],
    ['a 9,000,000-byte file', sized(9_000_000, 'big.mp3', 'audio/mpeg'), FILE_SIZE_FAILURE],
    ['a picture of 8,000 by 6,000', png(8000, 6000), PICTURE_SIZE_FAILURE],
    ['a PDF', sized(100, 'doc.pdf', 'application/pdf'), FILE_FORMAT_FAILURE],
    ['an SVG picture', new File(['<svg/>'], 'x.svg', { type: 'image/svg+xml' }), FILE_FORMAT_FAILURE],
    ['a PNG that does not decode', sized(100, 'broken.png', 'image/png'), PICTURE_INVALID_FAILURE],
  ])('refuses %s', async (_what, file, message) => {
    await expect(fileToAttachment(file, services)).rejects.toThrow(message);
  });

  it('refuses a file that cannot be read', async () => {
    const failing: MediaServices = { ...services, readDataUrl: () => Promise.reject(new Error('EIO')) };
    await expect(fileToAttachment(sized(10, 'a.mp3', 'audio/mpeg'), failing)).rejects.toThrow(
      FILE_READ_FAILURE,
    );
  });

  it.each([
    ['a picture of 8,000 by 5,000', png(8000, 5000), 'photo.png'],
    ['a file of exactly 8 MiB', sized(8_388_608, 'long.wav', 'audio/wav'), 'long.wav'],
    ['a file without a name', sized(10, '', 'audio/ogg'), 'Recording'],
    ['a long name, cut to 240', sized(10, `${'n'.repeat(300)}.mp3`, 'audio/mpeg'), 'n'.repeat(240)],
  ])('accepts %s as a valid attachment', async (_what, file, name) => {
    const attachment = await fileToAttachment(file, services);
    expect(attachment.name).toBe(name);
    expect(attachmentSchema.parse(attachment)).toEqual(attachment);
  });
});

describe('adding files to the pending list', () => {
  const photo = () => png(10, 10);

  it('adds none of three files when one is a PDF', async () => {
    const files = [photo(), sized(100, 'doc.pdf', 'application/pdf'), photo()];
    await expect(convertFiles(files, services)).rejects.toThrow(FILE_FORMAT_FAILURE);
  });

  it.each([
    ['en', 'Up to 8 files and 18 MB per message.'],
    ['ru', 'До 8 файлов и 18 МБ на сообщение.'],
  ] as const)('refuses a ninth attachment with the %s limit text', async (language, message) => {
    const converted = await convertFiles(Array.from({ length: 9 }, photo), services);
    expect(() => appendPending([], converted, language)).toThrow(message);
    expect(appendPending(converted.slice(0, 3), converted.slice(3, 8), language)).toHaveLength(8);
  });

  it('refuses a list whose data exceeds 24,000,000 characters', async () => {
    const big = await fileToAttachment(sized(6_000_000, 'a.wav', 'audio/wav'), services);
    const list = [big, big, big];
    expect(() => appendPending(list, [big], 'en')).toThrow('Up to 8 files and 18 MB per message.');
  });
});
