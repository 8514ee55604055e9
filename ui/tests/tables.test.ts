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

describe('domKeyToVk', () => {
  it('holds 136 names for 77 codes', () => {
    expect(domKeyToVk.size).toBe(136);
    expect(new Set(domKeyToVk.values()).size).toBe(77);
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
