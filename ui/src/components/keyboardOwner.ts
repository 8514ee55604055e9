// While a capture layer is open it owns the keyboard, wherever the focus is: a click on the header,
// the gear or the library beside it must not take the keys away from it (a click on the layer itself
// would be taken as a trigger). A window listener in the capture phase sees every key first.
//
// A key belongs to the layer only if it was pressed after the layer opened. The web view may
// deliver a click before keys that were typed earlier but are still queued (WebKitGTK sends key
// events one at a time, mouse events on their own), and such a key goes where it was typed, so that
// a click on the trigger button neither swallows the end of a name nor turns it into a trigger.

type KeyHandler = (event: KeyboardEvent) => void;

interface Owner {
  // The time stamp of the event that opened the layer, on the clock of `Event.timeStamp`.
  since: number;
  onKeyDown: KeyHandler;
}

const owners: Owner[] = [];
// Physical keys whose press went to a layer: their repeats and release go nowhere else, so that a
// held key is taken once and a released Space or Enter does not reach what has the focus after.
const taken = new Set<string>();
let installed = false;

function ownerOf(event: KeyboardEvent): Owner | undefined {
  for (let i = owners.length - 1; i >= 0; i--) {
    if (owners[i].since <= event.timeStamp) return owners[i];
  }
  return undefined;
}

function stop(event: KeyboardEvent): void {
  event.preventDefault();
  event.stopImmediatePropagation();
}

function onKeyDown(event: KeyboardEvent): void {
  if (event.repeat && taken.has(event.code)) {
    stop(event);
    return;
  }
  const owner = ownerOf(event);
  if (!owner) return;
  stop(event);
  taken.add(event.code);
  owner.onKeyDown(event);
}

function onKeyPress(event: KeyboardEvent): void {
  if (ownerOf(event) || taken.has(event.code)) stop(event);
}

function onKeyUp(event: KeyboardEvent): void {
  if (taken.delete(event.code) || ownerOf(event)) stop(event);
}

/**
 * Gives every key pressed from `since` on to `onKeyDown` (default cancelled, propagation stopped),
 * until the returned function is called. The layer opened last wins.
 */
export function claimKeyboard(since: number, handler: KeyHandler): () => void {
  if (!installed) {
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keypress', onKeyPress, true);
    window.addEventListener('keyup', onKeyUp, true);
    installed = true;
  }
  const owner: Owner = { since, onKeyDown: handler };
  owners.push(owner);
  return () => {
    const index = owners.indexOf(owner);
    if (index >= 0) owners.splice(index, 1);
  };
}

/** Whether a key pressed at `timeStamp` goes to an open layer. */
export function keyboardClaimedAt(timeStamp: number): boolean {
  return owners.some((owner) => owner.since <= timeStamp);
}

/** Whether the focused element takes typed text: it keeps the focus while a layer is open. */
export function focusTakesText(): boolean {
  const element = document.activeElement;
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable || element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement && !['button', 'checkbox', 'radio', 'file', 'submit', 'reset'].includes(element.type);
}
