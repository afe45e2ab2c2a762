// Scrolling to a place in a long thought. Block cards out of view are not laid out until they come
// near it, so the distance to a far block is only an estimate until the cards on the way are drawn:
// a smooth scroll there computes its goal once and stops short while those cards grow. A far place
// is therefore reached at once and held while the layout settles; a near one still glides, unless
// the person asked for less motion.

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

/** Whether an element lies wholly inside the window's visible area. */
function isInView(element: Element): boolean {
  const box = element.getBoundingClientRect();
  return box.top >= 0 && box.bottom <= window.innerHeight;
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
  // Cards on a short way can still grow under the glide; if it stopped short, finish with a jump.
  const person = watchForPerson();
  window.setTimeout(() => {
    person.done();
    if (!person.moved() && element.isConnected && !isInView(element)) jumpAndHold(element, block);
  }, GLIDE_MS);
}
