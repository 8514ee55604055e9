import { useEffect } from 'react';

// The time stamp of the latest mouse press in the page, on the clock of `Event.timeStamp`.
let lastPress = Number.NEGATIVE_INFINITY;

/** When the latest mouse press happened: keys stamped earlier were typed before it. */
export function lastPressAt(): number {
  return lastPress;
}

/**
 * Buttons of the main page are worked with the mouse and never take the keyboard focus: a clicked
 * button that kept it would be fired again by a later Enter or Space ("+" adding macro after macro).
 * The press leaves the focus where it was, so keys typed into a field just before the click, and
 * delivered after it, still land in that field.
 */
export function useButtonsTakeNoFocus(): void {
  useEffect(() => {
    const keepFocus = (e: MouseEvent) => {
      lastPress = e.timeStamp;
      if (e.target instanceof Element && e.target.closest('button')) e.preventDefault();
    };
    window.addEventListener('mousedown', keepFocus, true);
    return () => window.removeEventListener('mousedown', keepFocus, true);
  }, []);
}
