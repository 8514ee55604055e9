// Import of macros from a JSON file (the page's own layout, as the export writes it, and a foreign
// macro layout), and export of the macro list to the clipboard.
import { newMacroId } from '../store/newMacroId';
import { useMacroStore } from '../store/macroStore';
import type { Action, MacroDef, Trigger } from '../types';

const FOREIGN_KEY_CODES: Record<number, number> = {
  10: 13,
  44: 188,
  45: 189,
  46: 190,
  47: 191,
  59: 186,
  61: 187,
  91: 219,
  92: 220,
  93: 221,
  127: 46,
  155: 45,
};

/** A foreign key code to a virtual-key code; every value not in the table is returned unchanged. */
export function foreignKeyCodeToVk(code: unknown): unknown {
  if (typeof code === 'number' && FOREIGN_KEY_CODES[code] !== undefined) return FOREIGN_KEY_CODES[code];
  return code;
}

/** A foreign button-down mask to a button number; anything unknown is the left button. */
export function foreignButtonMaskToButton(mask: unknown): number {
  if (mask === 4096) return 2;
  if (mask === 2048) return 3;
  return 1;
}

type Candidate = Record<string, unknown>;

// Loose truthiness on purpose: the foreign layout writes 0, "" and null for "absent".
const present = (value: unknown): boolean => Boolean(value);

const OWN_STEP_TYPES = ['keyDown', 'keyUp', 'mouseDown', 'mouseUp', 'delay'];
const FOREIGN_STEP_MEMBERS = ['keyCode', 'buttons', 'delayMs', 'val'];
const OWN_STEP_NUMBERS = ['vk', 'button', 'ms'] as const;

/**
 * A step in the page's own layout, as the export writes it (keyDown/keyUp with vk, mouseDown/mouseUp
 * with button, delay with ms), is taken member by member, so that an export imports back unchanged.
 */
function ownLayoutStep(s: Candidate, type: string): Action | null {
  if (!OWN_STEP_TYPES.includes(type)) return null;
  if (FOREIGN_STEP_MEMBERS.some((member) => member in s)) return null;
  if (type === 'delay' && !('ms' in s)) return null;
  const action: Action = { type };
  for (const member of OWN_STEP_NUMBERS) if (member in s) action[member] = s[member] as number | null;
  return action;
}

function convertStep(step: unknown): Action | null {
  if (step === null) throw new TypeError('a step is null');
  if (typeof step !== 'object') return null; // numbers, texts and booleans match no rule
  const s = step as Candidate;
  const type = s.type;
  if (type === undefined || type === null) return null;
  if (typeof type !== 'string') throw new TypeError(`a step's type is not text: ${JSON.stringify(type)}`);

  const is = (part: string, exact: string) => type.includes(part) || type === exact;
  const keyOf = () => foreignKeyCodeToVk(present(s.keyCode) ? s.keyCode : s.val);
  const buttonOf = () => (present(s.buttons) ? foreignButtonMaskToButton(s.buttons) : s.val);
  const withValue = (action: Action, key: 'vk' | 'button' | 'ms', value: unknown): Action =>
    value === undefined || value === null ? action : { ...action, [key]: value as number };

  const own = ownLayoutStep(s, type);
  if (own) return own;

  if (is('KeyPressAction', 'keyPress')) return withValue({ type: 'keyDown' }, 'vk', keyOf());
  if (is('KeyReleaseAction', 'keyRelease')) return withValue({ type: 'keyUp' }, 'vk', keyOf());
  if (is('MousePressAction', 'mousePress')) return withValue({ type: 'mouseDown' }, 'button', buttonOf());
  if (is('MouseReleaseAction', 'mouseRelease')) return withValue({ type: 'mouseUp' }, 'button', buttonOf());
  if (is('DelayAction', 'delay')) {
    const ms = present(s.delayMs) ? s.delayMs : present(s.val) ? s.val : 100;
    return { type: 'delay', ms: ms as number };
  }
  return null;
}

function convertTrigger(c: Candidate): Trigger | null {
  if (present(c.trigger)) return c.trigger as Trigger;
  if (present(c.triggerKey)) {
    if (!present(c.isMouseBind)) return { kind: 'key', code: foreignKeyCodeToVk(c.triggerKey) as number };
    return { kind: 'mouse', code: c.triggerKey as number };
  }
  return null;
}

function convertMacro(candidate: unknown, takenIds: Set<string>): MacroDef | null {
  if (candidate === null) throw new TypeError('a macro is null');
  if (typeof candidate !== 'object') return null;
  const c = candidate as Candidate;
  if (!present(c.actions)) return null;
  if (!Array.isArray(c.actions)) throw new TypeError('"actions" is not a list');

  const modeValue = present(c.mode) ? c.mode : present(c.triggerMode) ? c.triggerMode : 'hold';
  if (typeof modeValue !== 'string') throw new TypeError(`the mode is not text: ${JSON.stringify(modeValue)}`);

  // Ids must stay unique: the store, the library and the engine treat macros of one id as one.
  // An id that is not text would make the native side refuse every later save of the list.
  let id = present(c.id) && typeof c.id === 'string' ? c.id : newMacroId();
  while (takenIds.has(id)) id = newMacroId();
  takenIds.add(id);

  const actions: Action[] = [];
  for (const step of c.actions) {
    const action = convertStep(step);
    if (action) actions.push(action);
  }

  return {
    id,
    // A name that is not text could not be drawn in the library (an object there ends the page).
    name: present(c.name) && typeof c.name === 'string' ? c.name : 'Импортированный макрос',
    trigger: convertTrigger(c),
    mode: modeValue.toLowerCase(),
    actions,
  };
}

/**
 * The macros in a file's text, ready to append to `existing`. Never fails outward: text that is not
 * JSON, or whose content cannot be read, gives an empty list and an error on the console.
 */
export function importMacros(text: string, existing: readonly MacroDef[] = []): MacroDef[] {
  try {
    const value: unknown = JSON.parse(text);
    const candidates = Array.isArray(value) ? value : [value];
    const takenIds = new Set(existing.map((m) => m.id));
    const result: MacroDef[] = [];
    for (const candidate of candidates) {
      const macro = convertMacro(candidate, takenIds);
      if (macro) result.push(macro);
    }
    return result;
  } catch (error) {
    console.error('importing macros failed:', error);
    return [];
  }
}

/** Opens the file chooser and appends the macros of the chosen file to the list. */
export function chooseImportFile(): void {
  const before = useMacroStore.getState().macros;
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.json';
  input.onchange = async () => {
    const file = input.files?.[0];
    if (!file) return;
    let text: string;
    try {
      text = await file.text();
    } catch (error) {
      console.error('reading the chosen file failed:', error);
      return;
    }
    const imported = importMacros(text, before);
    if (imported.length > 0) useMacroStore.getState().setMacros([...before, ...imported]);
  };
  input.click();
}

/** The macro list as indented JSON text, two spaces per level, no trailing line break. */
export function exportText(macros: readonly MacroDef[]): string {
  return JSON.stringify(macros, null, 2);
}

function copyWithTextArea(text: string): void {
  const field = document.createElement('textarea');
  field.value = text;
  document.body.appendChild(field);
  field.select();
  try {
    document.execCommand('copy');
  } finally {
    field.remove();
  }
}

/** Copies the macro list to the clipboard and says so. */
export async function exportMacros(): Promise<void> {
  const text = exportText(useMacroStore.getState().macros);
  try {
    if (!navigator.clipboard?.writeText) throw new Error('no clipboard interface');
    await navigator.clipboard.writeText(text);
  } catch {
    try {
      copyWithTextArea(text);
    } catch {
      // The message box below is shown whether or not the copy worked.
    }
  }
  window.alert('Макросы скопированы в буфер обмена!');
}
