// Finding `[[title]]` in text in one pass. The rule: two opening brackets, one or more characters
// that are neither a closing bracket nor a line break, two closing brackets; opening brackets may
// appear inside, so `[[[a]]` names the title `[a`. The regular expression of that rule backtracks
// over the whole rest of the line at every `[[`, which made a line of 40,000 of them take seconds.

/** One wiki link in a text: where it starts and ends, and its title as written (not trimmed). */
export interface WikiLinkMatch {
  start: number;
  end: number;
  title: string;
}

const CLOSING_BRACKET = 0x5d;
const LINE_FEED = 0x0a;
const CARRIAGE_RETURN = 0x0d;

function endsTitle(code: number): boolean {
  return code === CLOSING_BRACKET || code === LINE_FEED || code === CARRIAGE_RETURN;
}

/** Every wiki link of the text in order, as the rule's regular expression would find them. */
export function* wikiLinkMatches(text: string): Generator<WikiLinkMatch> {
  // The first character at or after the current title start that can end a title. It only moves
  // forward: every `[[` before it shares it, so the whole scan is linear.
  let stop = 0;
  let open = text.indexOf('[[');
  while (open >= 0) {
    const titleStart = open + 2;
    if (stop < titleStart) {
      stop = titleStart;
      while (stop < text.length && !endsTitle(text.charCodeAt(stop))) stop += 1;
    }
    if (
      stop > titleStart &&
      text.charCodeAt(stop) === CLOSING_BRACKET &&
      text.charCodeAt(stop + 1) === CLOSING_BRACKET
    ) {
      yield { start: open, end: stop + 2, title: text.slice(titleStart, stop) };
      open = text.indexOf('[[', stop + 2);
    } else {
      open = text.indexOf('[[', open + 1);
    }
  }
}

/** The text with each wiki link replaced by what `replace` returns for it (the link itself to keep it). */
export function replaceWikiLinks(text: string, replace: (whole: string, title: string) => string): string {
  let out = '';
  let last = 0;
  for (const { start, end, title } of wikiLinkMatches(text)) {
    out += text.slice(last, start) + replace(text.slice(start, end), title);
    last = end;
  }
  return last === 0 ? text : out + text.slice(last);
}
