// Scrolling to a place in a long thought. Block cards out of view are not laid out until they come
// near it, so the distance to a far block is only an estimate until the cards on the way are drawn:
// a smooth scroll there computes its goal once and stops short while those cards grow. A far place
// is therefore reached at once and held while the layout settles; a near one still glides, unless
// the person asked for less motion, and a glide that comes to rest short of it (a new card that
// grew once drawn leaves it nowhere to go) is finished with a jump.

const SETTLE_FRAMES = 30;
/** Longer than the browsers' own smooth scroll over a screen or two. */
const GLIDE_MS = 800;

function prefersLessMotion(): boolean {
  return (
    typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches
  );
}

/** Whether an element is more than a screen away from the window's visible area. */
function isFar(element: Element): boolean {
  const box = element.getBoundingClientRect();
  const height = window.innerHeight;
  return box.top > 2 * height || box.bottom < -height;
}

/** The nearest ancestor that can scroll vertically, whether or not its content overflows yet. */
export function scrollingAncestor(element: Element | null): HTMLElement | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

/** Whether an element lies wholly inside what its scroller and the window show. */
function isInView(element: Element): boolean {
  const box = element.getBoundingClientRect();
  const frame = scrollingAncestor(element)?.getBoundingClientRect();
  return (
    box.top >= Math.max(0, frame?.top ?? 0) &&
    box.bottom <= Math.min(window.innerHeight, frame?.bottom ?? Infinity)
  );
}

/** Stops a settling scroll as soon as the person scrolls, clicks or types. */
function watchForPerson(): { readonly moved: () => boolean; readonly done: () => void } {
  let moved = false;
  const stop = () => {
    moved = true;
  };
  const events = ['wheel', 'touchstart', 'keydown', 'pointerdown'] as const;
  for (const type of events) window.addEventListener(type, stop, { passive: true, capture: true });
  return {
    moved: () => moved,
    done: () => {
      for (const type of events) window.removeEventListener(type, stop, { capture: true });
    },
  };
}

/** Jumps to the element and follows it until two frames in a row leave it where it was. */
function jumpAndHold(element: Element, block: ScrollLogicalPosition): void {
  element.scrollIntoView({ behavior: 'instant', block });
  const person = watchForPerson();
  let last = element.getBoundingClientRect().top;
  let frames = 0;
  let steady = 0;
  const follow = () => {
    if (person.moved() || !element.isConnected || ++frames > SETTLE_FRAMES) return person.done();
    const top = element.getBoundingClientRect().top;
    if (top === last) {
      if (++steady >= 2) return person.done();
    } else {
      steady = 0;
      element.scrollIntoView({ behavior: 'instant', block });
      last = element.getBoundingClientRect().top;
    }
    requestAnimationFrame(follow);
  };
  requestAnimationFrame(follow);
}

export function reveal(element: Element, block: ScrollLogicalPosition): void {
  if (prefersLessMotion() || isFar(element)) {
    jumpAndHold(element, block);
    return;
  }
  element.scrollIntoView({ behavior: 'smooth', block });
  const person = watchForPerson();
  const started = performance.now();
  let last = element.getBoundingClientRect().top;
  let steady = 0;
  const watch = () => {
    if (person.moved() || !element.isConnected) return person.done();
    const top = element.getBoundingClientRect().top;
    steady = top === last ? steady + 1 : 0;
    last = top;
    // The glide may take a frame to begin, so it counts as at rest after three still frames.
    if (steady < 3 && performance.now() - started < GLIDE_MS) return void requestAnimationFrame(watch);
    person.done();
    if (!isInView(element)) jumpAndHold(element, block);
  };
  requestAnimationFrame(watch);
}

/**
 * Keeps an element wholly in view while a list that scrolls by its own estimate of where its rows
 * lie settles: that estimate can leave a row a few pixels short of the edge or, while the rows on
 * the way are measured, carry it past. The element is looked up anew each frame, as the list may
 * draw it late or replace it.
 */
export function keepInView(find: () => Element | null): void {
  const person = watchForPerson();
  let frames = 0;
  let steady = 0;
  const look = () => {
    if (person.moved() || ++frames > SETTLE_FRAMES) return person.done();
    const element = find();
    if (element && isInView(element)) {
      if (++steady >= 5) return person.done();
    } else if (element) {
      steady = 0;
      element.scrollIntoView({ behavior: 'instant', block: 'nearest' });
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}
