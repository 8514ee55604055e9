import { describe, expect, it } from 'vitest';
import { domKeyToVk, lookupVk, mouseButtonLabel, vkLabel } from '../src/keys/tables';

describe('vkLabel', () => {
  it.each([
    [48, '0'], [57, '9'], [65, 'A'], [90, 'Z'], [112, 'F1'], [123, 'F12'], [124, 'VK_7c'],
    [8, '\u232B'], [16, 'LShift'], [17, 'LCtrl'], [18, 'LAlt'], [160, 'LShift'], [161, 'RShift'],
    [165, 'RAlt'], [27, 'Esc'], [32, 'Space'], [35, 'End'], [37, '\u2190'], [40, '\u2193'],
    [192, '`'], [220, '\\'], [222, "'"], [91, 'VK_5b'], [1, 'VK_1'], [255, 'VK_ff'], [0, 'VK_0'],
  ])('%i reads %s', (code, label) => expect(vkLabel(code)).toBe(label));

  it.each([[1.5], ['65'], [null], [undefined], [Number.NaN]])('a code that is not a whole number (%s) reads "?"', (code) =>
    expect(vkLabel(code)).toBe('?'),
  );
});

describe('mouseButtonLabel', () => {
  it.each([
    [1, 'ЛКМ'], [2, 'ПКМ'], [3, 'СКМ'], [4, 'X1'], [5, 'X2'], [6, 'M6'], [7, 'M7'], [0, 'M0'],
  ])('%i reads %s', (n, label) => expect(mouseButtonLabel(n)).toBe(label));
});

// The table written out name by name, row by row as on the keyboard.
const TABLE: Record<string, number> = {
  Esc: 27, Escape: 27,
  F1: 112, F2: 113, F3: 114, F4: 115, F5: 116, F6: 117, F7: 118, F8: 119, F9: 120, F10: 121, F11: 122, F12: 123,
  Ins: 45, Insert: 45, Del: 46, Delete: 46,
  '`': 192, Backquote: 192,
  '1': 49, Digit1: 49, '2': 50, Digit2: 50, '3': 51, Digit3: 51, '4': 52, Digit4: 52, '5': 53, Digit5: 53,
  '6': 54, Digit6: 54, '7': 55, Digit7: 55, '8': 56, Digit8: 56, '9': 57, Digit9: 57, '0': 48, Digit0: 48,
  '-': 189, Minus: 189, '=': 187, Equal: 187, '\u232B': 8, Backspace: 8, Tab: 9,
  Q: 81, KeyQ: 81, W: 87, KeyW: 87, E: 69, KeyE: 69, R: 82, KeyR: 82, T: 84, KeyT: 84,
  Y: 89, KeyY: 89, U: 85, KeyU: 85, I: 73, KeyI: 73, O: 79, KeyO: 79, P: 80, KeyP: 80,
  '[': 219, BracketLeft: 219, ']': 221, BracketRight: 221, '\\': 220, Backslash: 220,
  Caps: 20, CapsLock: 20,
  A: 65, KeyA: 65, S: 83, KeyS: 83, D: 68, KeyD: 68, F: 70, KeyF: 70, G: 71, KeyG: 71,
  H: 72, KeyH: 72, J: 74, KeyJ: 74, K: 75, KeyK: 75, L: 76, KeyL: 76,
  ';': 186, Semicolon: 186, "'": 222, Quote: 222, Enter: 13,
  LShift: 160, ShiftLeft: 160, ShiftRight: 161,
  Z: 90, KeyZ: 90, X: 88, KeyX: 88, C: 67, KeyC: 67, V: 86, KeyV: 86, B: 66, KeyB: 66, N: 78, KeyN: 78, M: 77, KeyM: 77,
  ',': 188, Comma: 188, '.': 190, Period: 190, '/': 191, Slash: 191,
  '\u2191': 38, ArrowUp: 38, LCtrl: 162, ControlLeft: 162, ControlRight: 163, LAlt: 164, AltLeft: 164, AltRight: 165,
  Space: 32, '\u2190': 37, ArrowLeft: 37, '\u2193': 40, ArrowDown: 40, '\u2192': 39, ArrowRight: 39,
};

describe('domKeyToVk', () => {
  it('is the table, entry by entry: 136 names for 77 codes', () => {
    expect(Object.fromEntries(domKeyToVk)).toEqual(TABLE);
    expect(Object.keys(TABLE)).toHaveLength(136);
    expect(new Set(Object.values(TABLE)).size).toBe(77);
  });

  it('has no entry for the keys the page does not record', () => {
    for (const name of ['Home', 'End', 'PageUp', 'PageDown', 'F13', 'Meta', 'OSLeft', 'PrintScreen', 'NumpadMultiply',
      'NumpadAdd', 'Shift', 'Control', 'Alt', 'RShift', 'RCtrl', 'RAlt', 'a', 'Numpad1', 'ScrollLock', 'Pause', 'NumLock']) {
      expect(domKeyToVk.has(name), name).toBe(false);
    }
  });
});

describe('the lookup of a key event', () => {
  it.each([
    // The key value goes before the physical key: the layout decides (AZERTY "a" sits on KeyQ).
    ['a', 'KeyQ', 65],
    ['q', 'KeyA', 81],
    ['z', 'KeyW', 90],
    ['F', 'KeyD', 70],
    ['ф', 'KeyQ', 81],
    ['1', 'Digit7', 49],
    ['a', 'KeyA', 65],
    ['ф', 'KeyA', 65],
    ['!', 'Digit1', 49],
    ['Shift', 'ShiftLeft', 160],
    ['Shift', 'ShiftRight', 161],
    ['Control', 'ControlLeft', 162],
    ['Control', 'ControlRight', 163],
    ['Alt', 'AltLeft', 164],
    ['Alt', 'AltRight', 165],
    [' ', 'Space', 32],
    ['1', 'Numpad1', 49],
    ['-', 'NumpadSubtract', 189],
    ['/', 'NumpadDivide', 191],
    ['Enter', 'NumpadEnter', 13],
    ['Tab', 'Tab', 9],
    ['F5', 'F5', 116],
    ['ArrowUp', 'ArrowUp', 38],
    ['Backspace', 'Backspace', 8],
  ])('key %j with code %s gives %i', (key, code, vk) => expect(lookupVk({ key, code })).toBe(vk));

  it.each([
    ['Home', 'Home'], ['End', 'End'], ['PageUp', 'PageUp'], ['PageDown', 'PageDown'], ['F13', 'F13'],
    ['Meta', 'MetaLeft'], ['PrintScreen', 'PrintScreen'], ['*', 'NumpadMultiply'], ['+', 'NumpadAdd'],
  ])('key %s (%s) is not mapped', (key, code) => expect(lookupVk({ key, code })).toBeUndefined());
});
