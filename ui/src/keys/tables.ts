// Short labels of Windows virtual-key codes and mouse buttons, and the browser's key names to
// virtual-key codes.

const FIXED_LABELS: Record<number, string> = {
  8: '\u232B',
  9: 'Tab',
  13: 'Enter',
  16: 'LShift',
  17: 'LCtrl',
  18: 'LAlt',
  20: 'Caps',
  27: 'Esc',
  32: 'Space',
  33: 'PgUp',
  34: 'PgDn',
  35: 'End',
  36: 'Home',
  37: '\u2190',
  38: '\u2191',
  39: '\u2192',
  40: '\u2193',
  45: 'Ins',
  46: 'Del',
  160: 'LShift',
  161: 'RShift',
  162: 'LCtrl',
  163: 'RCtrl',
  164: 'LAlt',
  165: 'RAlt',
  186: ';',
  187: '=',
  188: ',',
  189: '-',
  190: '.',
  191: '/',
  192: '`',
  219: '[',
  220: '\\',
  221: ']',
  222: "'",
};

/** The label of a virtual-key code. A value that is not a whole number (imports take codes as they come) reads "?". */
export function vkLabel(code: unknown): string {
  if (typeof code !== 'number' || !Number.isInteger(code)) return '?';
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) return String.fromCharCode(code);
  if (code >= 112 && code <= 123) return `F${code - 111}`;
  const fixed = FIXED_LABELS[code];
  if (fixed !== undefined) return fixed;
  return `VK_${code.toString(16)}`;
}

const MOUSE_LABELS: Record<number, string> = { 1: 'ЛКМ', 2: 'ПКМ', 3: 'СКМ', 4: 'X1', 5: 'X2' };

/** The label of a mouse button number (1 left, 2 right, 3 middle, 4 X1, 5 X2). */
export function mouseButtonLabel(n: unknown): string {
  if (typeof n === 'number' && MOUSE_LABELS[n] !== undefined) return MOUSE_LABELS[n];
  return `M${String(n)}`;
}

function build(): ReadonlyMap<string, number> {
  const table = new Map<string, number>();
  const add = (vk: number, ...names: string[]) => names.forEach((name) => table.set(name, vk));
  const letters = (row: string) => {
    for (const letter of row) add(letter.charCodeAt(0), letter, `Key${letter}`);
  };

  add(27, 'Esc', 'Escape');
  for (let i = 1; i <= 12; i++) add(111 + i, `F${i}`);
  add(45, 'Ins', 'Insert');
  add(46, 'Del', 'Delete');
  add(192, '`', 'Backquote');
  for (let d = 1; d <= 9; d++) add(48 + d, String(d), `Digit${d}`);
  add(48, '0', 'Digit0');
  add(189, '-', 'Minus');
  add(187, '=', 'Equal');
  add(8, '\u232B', 'Backspace');
  add(9, 'Tab');
  letters('QWERTYUIOP');
  add(219, '[', 'BracketLeft');
  add(221, ']', 'BracketRight');
  add(220, '\\', 'Backslash');
  add(20, 'Caps', 'CapsLock');
  letters('ASDFGHJKL');
  add(186, ';', 'Semicolon');
  add(222, "'", 'Quote');
  add(13, 'Enter');
  add(160, 'LShift', 'ShiftLeft');
  add(161, 'ShiftRight');
  letters('ZXCVBNM');
  add(188, ',', 'Comma');
  add(190, '.', 'Period');
  add(191, '/', 'Slash');
  add(38, '\u2191', 'ArrowUp');
  add(162, 'LCtrl', 'ControlLeft');
  add(163, 'ControlRight');
  add(164, 'LAlt', 'AltLeft');
  add(165, 'AltRight');
  add(32, 'Space');
  add(37, '\u2190', 'ArrowLeft');
  add(40, '\u2193', 'ArrowDown');
  add(39, '\u2192', 'ArrowRight');
  return table;
}

/** Names the browser reports for a key (key values, physical codes) and the page's labels, to virtual-key codes. */
export const domKeyToVk: ReadonlyMap<string, number> = build();

/**
 * The virtual-key code of a key event: its key value, then that value in capitals, then its
 * physical code. The key value goes first; the physical code serves for modifiers, the space bar,
 * shifted symbols and letters of non-Latin layouts. Undefined when the key has no entry.
 */
export function lookupVk(event: { key: string; code: string }): number | undefined {
  return domKeyToVk.get(event.key) ?? domKeyToVk.get(event.key.toUpperCase()) ?? domKeyToVk.get(event.code);
}
