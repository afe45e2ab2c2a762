import { describe, expect, it } from 'vitest';
import { z } from 'zod';
import {
  RecordValidationError,
  checkRecord,
  formatZodError,
  identifierSchema,
  newId,
  nowTimestamp,
  timestampSchema,
  toTimestamp,
  validateRecord,
} from './common';

describe('identifierSchema', () => {
  it.each([
    ['3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90', true],
    ['3B1F6C2E-8A4D-4F5B-9C3E-2D7A1B6E4F90', true],
    ['3b1f6c2e-8a4d-1f5b-8c3e-2d7a1b6e4f90', true], // version 1, variant 8
    ['3b1f6c2e-8a4d-8f5b-bc3e-2d7a1b6e4f90', true], // version 8, variant b
    ['3b1f6c2e-8a4d-4f5b-Ac3e-2d7a1b6e4f90', true], // variant A in upper case
    ['00000000-0000-0000-0000-000000000000', true],
    ['ffffffff-ffff-ffff-ffff-ffffffffffff', true],
    ['FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF', false],
    ['3b1f6c2e-8a4d-0f5b-9c3e-2d7a1b6e4f90', false], // version 0
    ['3b1f6c2e-8a4d-9f5b-9c3e-2d7a1b6e4f90', false], // version 9
    ['3b1f6c2e-8a4d-4f5b-7c3e-2d7a1b6e4f90', false], // variant 7
    ['3b1f6c2e-8a4d-4f5b-cc3e-2d7a1b6e4f90', false], // variant c
    ['3b1f6c2e8a4d4f5b9c3e2d7a1b6e4f90', false],
    ['{3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90}', false],
    [' 3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f90', false],
    ['3b1f6c2e-8a4d-4f5b-9c3e-2d7a1b6e4f9g', false],
    ['', false],
  ])('%s → %s', (id, valid) => {
    expect(identifierSchema.safeParse(id).success).toBe(valid);
  });

  it('refuses values that are not texts', () => {
    expect(identifierSchema.safeParse(123).success).toBe(false);
    expect(identifierSchema.safeParse(null).success).toBe(false);
  });
});

describe('newId', () => {
  it('creates distinct lower-case version-4 UUIDs', () => {
    const ids = new Set(Array.from({ length: 200 }, () => newId()));
    expect(ids.size).toBe(200);
    for (const id of ids) {
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    }
  });
});

describe('timestampSchema', () => {
  it.each([
    ['2025-03-01T09:30:00.000Z', true],
    ['2025-03-01T09:30:00Z', true],
    ['2025-03-01T09:30:00.1Z', true],
    ['2025-03-01T09:30:00.123456789Z', true],
    ['2024-02-29T00:00:00.000Z', true],
    ['2023-02-29T00:00:00.000Z', false],
    ['2000-02-29T00:00:00.000Z', true], // century divisible by 400
    ['1900-02-29T00:00:00.000Z', false], // century not divisible by 400
    ['2025-04-30T00:00:00Z', true],
    ['2025-04-31T00:00:00Z', false],
    ['2025-01-31T00:00:00Z', true],
    ['2025-00-10T00:00:00Z', false],
    ['2025-13-10T00:00:00Z', false],
    ['2025-01-00T00:00:00Z', false],
    ['2025-03-01T23:59:59.999Z', true],
    ['2025-03-01T24:00:00Z', false],
    ['2025-03-01T12:60:00Z', false],
    ['2025-03-01T12:00:60Z', false],
    ['2025-03-01T09:30Z', false], // seconds are required
    ['2025-03-01T09:30:00', false], // Z is required
    ['2025-03-01T09:30:00.000+00:00', false],
    ['2025-03-01T09:30:00+02:00', false],
    ['2025-03-01T09:30:00.Z', false],
    ['2025-03-01t09:30:00Z', false],
    ['2025-03-01T09:30:00z', false],
    ['2025-03-01 09:30:00Z', false],
    ['2025-03-01', false],
    ['', false],
  ])('%s → %s', (stamp, valid) => {
    expect(timestampSchema.safeParse(stamp).success).toBe(valid);
  });
});

describe('toTimestamp', () => {
  it('writes UTC with exactly three fraction digits', () => {
    expect(toTimestamp(new Date(Date.UTC(2025, 2, 1, 9, 30, 0, 0)))).toBe('2025-03-01T09:30:00.000Z');
    expect(toTimestamp(new Date(Date.UTC(2025, 2, 2, 18, 5, 12, 345)))).toBe('2025-03-02T18:05:12.345Z');
  });

  it('gives valid timestamps for the current time', () => {
    const now = nowTimestamp();
    expect(now).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(timestampSchema.safeParse(now).success).toBe(true);
  });
});

describe('RecordValidationError', () => {
  const schema = z.object({ a: z.string(), b: z.object({ c: z.number() }) });

  it('carries every violation with its path', () => {
    const result = checkRecord(schema, { a: 1, b: { c: 'x' } });
    expect(result.ok).toBe(false);
    if (result.ok) return;
    expect(result.error).toBeInstanceOf(RecordValidationError);
    expect(result.error.violations.map((v) => v.path)).toEqual(['a', 'b.c']);
    expect(result.error.message).toBe(
      formatZodError(schema.safeParse({ a: 1, b: { c: 'x' } }).error!).join('; '),
    );
    expect(result.error.message).toMatch(/^a: .+; b\.c: .+$/);
  });

  it('is thrown by validateRecord, which never modifies its input', () => {
    const input = Object.freeze({ a: 'x', b: Object.freeze({ c: 1, d: 2 }), e: 3 });
    expect(validateRecord(schema, input)).toEqual({ a: 'x', b: { c: 1 } });
    expect(() => validateRecord(schema, {})).toThrow(RecordValidationError);
  });
});
