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

const MAX_U32 = 4294967295;

/** A number the program stores as an unsigned 32-bit value: a whole number from 0 to 4294967295. */
export function isU32(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= MAX_U32;
}

/** Text the program can store: a string without unpaired surrogates (its JSON reader refuses them). */
export function isStorableText(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  for (let i = 0; i < value.length; i++) {
    const unit = value.charCodeAt(i);
    if (unit < 0xd800 || unit > 0xdfff) continue;
    const next = value.charCodeAt(i + 1);
    if (unit > 0xdbff || !(next >= 0xdc00 && next <= 0xdfff)) return false;
    i++;
  }
  return true;
}

/** A value as the import's message shows it: JSON, cut short. */
function shown(value: unknown): string {
  if (value === undefined) return 'нет значения';
  let text: string;
  try {
    text = JSON.stringify(value) ?? String(value);
  } catch {
    text = String(value);
  }
  return text.length > 40 ? `${text.slice(0, 39)}…` : text;
}

// The program reads every record also as an array of its fields in their declared order.
const FIELDS = {
  macro: ['id', 'name', 'trigger', 'mode', 'actions'],
  trigger: ['kind', 'code'],
  step: ['type', 'vk', 'button', 'ms'],
} as const;

function asRecord(value: unknown, fields: readonly string[]): Candidate | null {
  if (Array.isArray(value)) {
    if (value.length !== fields.length) return null;
    return Object.fromEntries(fields.map((field, i) => [field, value[i]]));
  }
  if (value !== null && typeof value === 'object') return value as Candidate;
  return null;
}

const OWN_STEP_TYPES = ['keyDown', 'keyUp', 'mouseDown', 'mouseUp', 'delay'];
const FOREIGN_STEP_MEMBERS = ['keyCode', 'buttons', 'delayMs', 'val'];
const OWN_STEP_NUMBERS = ['vk', 'button', 'ms'] as const;

const NUMBER_NAMES: Record<(typeof OWN_STEP_NUMBERS)[number], string> = {
  vk: 'код клавиши',
  button: 'кнопка мыши',
  ms: 'задержка',
};

/** Thrown for a step the program would refuse; the step is left out and the reason reported. */
class Unreadable extends Error {}

function storableNumber(action: Action, member: (typeof OWN_STEP_NUMBERS)[number], value: unknown): Action {
  if (value === undefined || value === null) return action;
  if (!isU32(value)) throw new Unreadable(`${NUMBER_NAMES[member]} ${shown(value)} — нужно целое число от 0 до ${MAX_U32}`);
  return { ...action, [member]: value };
}

/**
 * A step in the page's own layout, as the export writes it (keyDown/keyUp with vk, mouseDown/mouseUp
 * with button, delay with ms), is taken member by member, so that an export imports back unchanged.
 */
function ownLayoutStep(s: Candidate, type: string): Action | null {
  if (!OWN_STEP_TYPES.includes(type)) return null;
  if (FOREIGN_STEP_MEMBERS.some((member) => member in s)) return null;
  if (type === 'delay' && !('ms' in s)) return null;
  let action: Action = { type };
  for (const member of OWN_STEP_NUMBERS) {
    if (member in s) {
      action = storableNumber(action, member, s[member]);
      if (s[member] === null) action[member] = null;
    }
  }
  return action;
}

function convertStep(step: unknown): Action {
  if (step === null) throw new Unreadable('пустой шаг (null)');
  const s = asRecord(step, FIELDS.step);
  if (!s) throw new Unreadable(`${shown(step)} — не шаг`);
  const type = s.type;
  if (type === undefined || type === null) throw new Unreadable('у шага нет типа');
  if (typeof type !== 'string') throw new Unreadable(`тип шага ${shown(type)} — не текст`);

  const is = (part: string, exact: string) => type.includes(part) || type === exact;
  const keyOf = () => foreignKeyCodeToVk(present(s.keyCode) ? s.keyCode : s.val);
  const buttonOf = () => (present(s.buttons) ? foreignButtonMaskToButton(s.buttons) : s.val);

  const own = ownLayoutStep(s, type);
  if (own) return own;

  if (is('KeyPressAction', 'keyPress')) return storableNumber({ type: 'keyDown' }, 'vk', keyOf());
  if (is('KeyReleaseAction', 'keyRelease')) return storableNumber({ type: 'keyUp' }, 'vk', keyOf());
  if (is('MousePressAction', 'mousePress')) return storableNumber({ type: 'mouseDown' }, 'button', buttonOf());
  if (is('MouseReleaseAction', 'mouseRelease')) return storableNumber({ type: 'mouseUp' }, 'button', buttonOf());
  if (is('DelayAction', 'delay')) {
    const ms = present(s.delayMs) ? s.delayMs : present(s.val) ? s.val : 100;
    return storableNumber({ type: 'delay' }, 'ms', ms);
  }
  throw new Unreadable(`неизвестный тип шага ${shown(type)}`);
}

/** The trigger as the program stores it, or why it cannot be. */
function convertTrigger(c: Candidate): { trigger: Trigger | null; problem?: string } {
  let trigger: unknown = null;
  if (present(c.trigger)) {
    const t = asRecord(c.trigger, FIELDS.trigger);
    trigger = t ? { kind: t.kind, code: t.code } : c.trigger;
  } else if (present(c.triggerKey)) {
    trigger = present(c.isMouseBind)
      ? { kind: 'mouse', code: c.triggerKey }
      : { kind: 'key', code: foreignKeyCodeToVk(c.triggerKey) };
  }
  if (trigger === null) return { trigger: null };
  const t = trigger as Candidate;
  if (typeof t === 'object' && isStorableText(t.kind) && isU32(t.code)) return { trigger: { kind: t.kind, code: t.code } };
  const value = present(c.trigger) ? c.trigger : c.triggerKey;
  return { trigger: null, problem: `триггер ${shown(value)} не прочитан — макрос добавлен без триггера` };
}

/** What an import found in a file: the macros to append, and each thing left out with its reason. */
export interface ImportResult {
  macros: MacroDef[];
  leftOut: string[];
  // The JSON reader's message when the text is not JSON at all.
  notJson?: string;
}

function convertMacro(candidate: unknown, where: string, takenIds: Set<string>, leftOut: string[]): MacroDef | null {
  if (candidate === null) {
    leftOut.push(`${where}: пустое значение (null) — не макрос`);
    return null;
  }
  const c = asRecord(candidate, FIELDS.macro);
  if (!c) {
    leftOut.push(`${where}: ${shown(candidate)} — не макрос`);
    return null;
  }
  const label = isStorableText(c.name) && c.name !== '' ? `«${c.name}»` : where;
  if (!present(c.actions)) {
    leftOut.push(`${label}: нет списка шагов «actions» — не макрос`);
    return null;
  }
  if (!Array.isArray(c.actions)) {
    leftOut.push(`${label}: «actions» ${shown(c.actions)} — не список шагов`);
    return null;
  }
  const modeValue = present(c.mode) ? c.mode : present(c.triggerMode) ? c.triggerMode : 'hold';
  if (!isStorableText(modeValue)) {
    leftOut.push(`${label}: режим ${shown(modeValue)} — не текст`);
    return null;
  }

  // Ids must stay unique: the store, the library and the engine treat macros of one id as one.
  // An id that is not text would make the native side refuse every later save of the list.
  let id = present(c.id) && isStorableText(c.id) ? c.id : newMacroId();
  while (takenIds.has(id)) id = newMacroId();
  takenIds.add(id);

  let name = 'Импортированный макрос';
  if (present(c.name)) {
    if (isStorableText(c.name)) name = c.name;
    else leftOut.push(`${label}: имя ${shown(c.name)} — не текст, дано имя «${name}»`);
  }

  const { trigger, problem } = convertTrigger(c);
  if (problem) leftOut.push(`${label}: ${problem}`);

  const actions: Action[] = [];
  c.actions.forEach((step, i) => {
    try {
      actions.push(convertStep(step));
    } catch (error) {
      if (!(error instanceof Unreadable)) throw error;
      leftOut.push(`${label}, шаг ${i + 1}: ${error.message} — шаг пропущен`);
    }
  });

  return { id, name, trigger, mode: modeValue.toLowerCase(), actions };
}

/**
 * The macros in a file's text, ready to append to `existing`, and what was left out. Only what the
 * program can store is taken: a value it would refuse leaves out the smallest thing that holds it
 * (a step, a trigger, or a macro without which it means nothing), so that one bad value never
 * makes every later save of the list fail.
 */
export function importMacros(text: string, existing: readonly MacroDef[] = []): ImportResult {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    console.error('importing macros failed:', error);
    return { macros: [], leftOut: [], notJson: error instanceof Error ? error.message : String(error) };
  }
  const isList = Array.isArray(value);
  const candidates: unknown[] = isList ? (value as unknown[]) : [value];
  const takenIds = new Set(existing.map((m) => m.id));
  const leftOut: string[] = [];
  const macros: MacroDef[] = [];
  candidates.forEach((candidate, i) => {
    const macro = convertMacro(candidate, isList ? `элемент ${i + 1}` : 'макрос', takenIds, leftOut);
    if (macro) macros.push(macro);
  });
  return { macros, leftOut };
}

// One message box, however much was left out.
const MAX_LISTED = 12;

/** The one message that tells the user what an import did. */
export function importMessage(result: ImportResult, fileName: string): string {
  if (result.notJson !== undefined) {
    return `Файл «${fileName}» не импортирован: это не JSON (${result.notJson}).`;
  }
  const lines: string[] = [];
  const found = result.macros.length;
  if (found === 0 && result.leftOut.length === 0) return `В файле «${fileName}» нет макросов.`;
  lines.push(`Импортировано макросов: ${found}.`);
  if (result.leftOut.length > 0) {
    lines.push('', 'Не импортировано:');
    for (const line of result.leftOut.slice(0, MAX_LISTED)) lines.push(`• ${line}`);
    const more = result.leftOut.length - MAX_LISTED;
    if (more > 0) lines.push(`… и ещё ${more}`);
  }
  return lines.join('\n');
}

/** Opens the file chooser, appends the macros of the chosen file to the list and says what it did. */
export function chooseImportFile(): void {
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
      window.alert(`Файл «${file.name}» не удалось прочитать: ${error instanceof Error ? error.message : String(error)}`);
      return;
    }
    // The list as it is now: edits made while the chooser was open are kept.
    const { macros, setMacros } = useMacroStore.getState();
    const result = importMacros(text, macros);
    if (result.macros.length > 0) setMacros([...macros, ...result.macros]);
    window.alert(importMessage(result, file.name));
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
