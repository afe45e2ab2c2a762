// Value rules shared by every workspace record: identifiers, timestamps and the
// validation failure that carries every violation with its field path.
import { z } from 'zod';

/**
 * Identifier: a UUID of 8-4-4-4-12 hex digits in either case, version digit 1-8, variant digit
 * 8, 9, a or b, plus the all-zero and the (lower-case) all-f forms. This is exactly zod's
 * `z.uuid()` rule; the tests pin it.
 */
export const identifierSchema = z.uuid();

/**
 * Timestamp: YYYY-MM-DDTHH:MM:SS, optional fraction of one or more digits, then `Z`. Seconds are
 * required, no other offset is accepted, and the date must exist in the Gregorian calendar.
 * This is exactly zod's `z.iso.datetime()` default; the tests pin it.
 */
export const timestampSchema = z.iso.datetime();

function unitLengthBetween(min: number, max: number) {
  return (payload: z.core.ParsePayload<string>): void => {
    const length = payload.value.length;
    if (length < min) {
      payload.issues.push({
        code: 'too_small',
        origin: 'string',
        minimum: min,
        inclusive: true,
        input: payload.value,
      });
    } else if (length > max) {
      payload.issues.push({
        code: 'too_big',
        origin: 'string',
        maximum: max,
        inclusive: true,
        input: payload.value,
      });
    }
  };
}

/**
 * A length rule counted in UTF-16 code units, as the records count characters. (zod's own
 * `.min`/`.max` on strings count code points, so an emoji would count once instead of twice.)
 * Append it with `.check(...)` after any trimming.
 */
export function utf16Length(min: number, max: number) {
  return unitLengthBetween(min, max);
}

/** A text of `min` to `max` UTF-16 code units; the JSON Schema carries the same bounds. */
export function textSchema(min: number, max: number) {
  return z.string().check(utf16Length(min, max)).meta({ minLength: min, maxLength: max });
}

/** A new random identifier: a version-4 UUID in lower case. */
export function newId(): string {
  return crypto.randomUUID().toLowerCase();
}

/** The timestamp the system writes for a moment: UTC with exactly three fraction digits. */
export function toTimestamp(date: Date): string {
  return date.toISOString();
}

/** The current time as the system writes it, for example 2025-03-01T09:30:00.000Z. */
export function nowTimestamp(): string {
  return toTimestamp(new Date());
}

/** One broken rule: the dotted path of the offending field ('' for the record itself) and the rule. */
export interface Violation {
  path: string;
  message: string;
}

/** Turns a zod failure into violations, in the order zod found them. */
export function violationsOf(error: z.ZodError): Violation[] {
  return error.issues.map((issue) => ({
    path: issue.path.map((key) => String(key)).join('.'),
    message: issue.message,
  }));
}

/** One readable line per violation: `path: rule`, or just the rule for the record itself. */
export function formatViolations(violations: readonly Violation[]): string[] {
  return violations.map(({ path, message }) => (path === '' ? message : `${path}: ${message}`));
}

/** Readable lines for a zod failure (see `formatViolations`). */
export function formatZodError(error: z.ZodError): string[] {
  return formatViolations(violationsOf(error));
}

/**
 * The one failure of a validation: every violation found, with a message that lists them all
 * (`; ` between them) so the failure can be shown as it is.
 */
export class RecordValidationError extends Error {
  readonly violations: readonly Violation[];

  constructor(violations: readonly Violation[]) {
    super(formatViolations(violations).join('; ') || 'Invalid record');
    this.name = 'RecordValidationError';
    this.violations = violations;
  }

  static fromZod(error: z.ZodError): RecordValidationError {
    return new RecordValidationError(violationsOf(error));
  }
}

export type ValidationResult<T> = { ok: true; value: T } | { ok: false; error: RecordValidationError };

/** Validates without throwing: the new record, or the failure with every violation. */
export function checkRecord<S extends z.ZodType>(schema: S, value: unknown): ValidationResult<z.output<S>> {
  const result = schema.safeParse(value);
  return result.success
    ? { ok: true, value: result.data }
    : { ok: false, error: RecordValidationError.fromZod(result.error) };
}

/** Validates and returns the new record, or throws a RecordValidationError. Never modifies `value`. */
export function validateRecord<S extends z.ZodType>(schema: S, value: unknown): z.output<S> {
  const result = schema.safeParse(value);
  if (!result.success) throw RecordValidationError.fromZod(result.error);
  return result.data;
}

/**
 * Deletes optional keys whose value is `undefined`, so an optional key that was absent (or
 * present only as `undefined`) is absent from the validated record as well.
 */
export function dropUndefined<T extends object>(record: T, keys: readonly (keyof T)[]): T {
  for (const key of keys) {
    if (key in record && record[key] === undefined) delete record[key];
  }
  return record;
}

/** Freezes a constant record and everything inside it. */
export function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
  }
  return value;
}
