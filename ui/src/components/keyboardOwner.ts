// While a capture layer is open it owns the keyboard, wherever the focus is: a click on the header,
// the gear or the library beside it must not take the keys away from it (a click on the layer itself
// would be taken as a trigger). A window listener in the capture phase sees every key first.
//
// A key belongs to the layer only if it was pressed after the layer opened. The web view may
// deliver a click before keys that were typed earlier but are still queued (WebKitGTK sends key
// events one at a time, mouse events on their own), and such a key goes where it was typed, so that
// a click on the trigger button neither swallows the end of a name nor turns it into a trigger.
//
// The layer also takes the keyboard focus, so that nothing typed while it is open (an input
// method's text included, which no key event can cancel) can reach a field beneath it. A key
// typed before the click gets the focus lent back to the field it was typed into, for as long as
// it is down. When the layer closes, the focus goes back where it was, but never into a field that
// takes text: the key that closes the layer is often the first of several typed in one go ("abc"
// with the capture open), and the rest would land in that field.

type KeyHandler = (event: KeyboardEvent) => void;

interface Owner {
  // The time stamp of the event that opened the layer, on the clock of `Event.timeStamp`.
  since: number;
  onKeyDown: KeyHandler;
  layer?: HTMLElement;
  // What had the focus when the layer took it.
  focusedBefore: Element | null;
}

const owners: Owner[] = [];
// Physical keys whose press went to a layer: their repeats and release go nowhere else, so that a
// held key is taken once and a released Space or Enter does not reach what has the focus after.
const taken = new Set<string>();
let installed = false;
// The field that has the focus back for keys typed into it before the layers opened, and those keys.
let lent: { field: HTMLElement; codes: Set<string> } | null = null;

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

function takesText(element: Element | null): element is HTMLElement {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable || element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement && !['button', 'checkbox', 'radio', 'file', 'submit', 'reset'].includes(element.type);
}

function focusOn(element: HTMLElement): void {
  element.focus({ preventScroll: true });
}

const onALayer = (element: Element | null) => owners.some((o) => o.layer && o.layer.contains(element));

/** A key typed before every open layer's click goes to the field it was typed into. */
function lendFocus(event: KeyboardEvent): void {
  const field = owners[0]?.focusedBefore ?? null;
  if (!takesText(field) || !field.isConnected) return;
  const active = document.activeElement;
  if (active !== field && !onALayer(active)) return;
  // Moved during the key's own press: the browser types the key into what has the focus after it.
  if (active !== field) focusOn(field);
  lent ??= { field, codes: new Set() };
  lent.codes.add(event.code);
}

function takeFocusBack(): void {
  if (!lent) return;
  const { field } = lent;
  lent = null;
  const layer = [...owners].reverse().find((o) => o.layer)?.layer;
  if (layer && document.activeElement === field) focusOn(layer);
}

function onKeyDown(event: KeyboardEvent): void {
  if (event.repeat && taken.has(event.code)) {
    stop(event);
    return;
  }
  const owner = ownerOf(event);
  if (!owner) {
    if (owners.length > 0) lendFocus(event);
    return;
  }
  takeFocusBack();
  stop(event);
  taken.add(event.code);
  owner.onKeyDown(event);
}

function onKeyPress(event: KeyboardEvent): void {
  if (ownerOf(event) || taken.has(event.code)) stop(event);
}

function onKeyUp(event: KeyboardEvent): void {
  if (taken.delete(event.code) || ownerOf(event)) stop(event);
  else if (lent?.codes.delete(event.code) && lent.codes.size === 0) takeFocusBack();
}

/** Where the focus goes when a layer closes: back where it was, but never into a text field. */
function settleFocus(owner: Owner): void {
  if (lent?.field === owner.focusedBefore) lent = null;
  const active = document.activeElement;
  if (!(owner.layer?.contains(active) || takesText(active))) return;
  const before = owner.focusedBefore;
  if (before instanceof HTMLElement && before.isConnected && !takesText(before) && before !== document.body) focusOn(before);
  else if (active instanceof HTMLElement) active.blur();
}

/**
 * Gives every key pressed from `since` on to `onKeyDown` (default cancelled, propagation stopped),
 * until the returned function is called. The layer opened last wins. Given the layer's element,
 * it takes the focus until then.
 */
export function claimKeyboard(since: number, handler: KeyHandler, layer?: HTMLElement): () => void {
  if (!installed) {
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keypress', onKeyPress, true);
    window.addEventListener('keyup', onKeyUp, true);
    installed = true;
  }
  const owner: Owner = { since, onKeyDown: handler, layer, focusedBefore: document.activeElement };
  owners.push(owner);
  if (layer) focusOn(layer);
  return () => {
    const index = owners.indexOf(owner);
    if (index < 0) return;
    owners.splice(index, 1);
    if (layer) settleFocus(owner);
  };
}

/** Whether a key pressed at `timeStamp` goes to an open layer. */
export function keyboardClaimedAt(timeStamp: number): boolean {
  return owners.some((owner) => owner.since <= timeStamp);
}
