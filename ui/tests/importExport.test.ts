import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  exportMacros,
  exportText,
  foreignButtonMaskToButton,
  foreignKeyCodeToVk,
  importMacros,
} from '../src/io/importExport';
import { resetMacroStoreForTests, useMacroStore } from '../src/store/macroStore';
import type { MacroDef } from '../src/types';

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => consoleError.mockRestore());

const one = (macro: unknown) => importMacros(JSON.stringify(macro));

describe('the foreign code tables', () => {
  it.each([
    [10, 13], [44, 188], [45, 189], [46, 190], [47, 191], [59, 186], [61, 187], [91, 219], [92, 220], [93, 221],
    [127, 46], [155, 45], [65, 65], ['10', '10'], [0, 0],
  ])('key code %j becomes %j', (code, vk) => expect(foreignKeyCodeToVk(code)).toBe(vk));

  it.each([[1024, 1], [4096, 2], [2048, 3], [1024 | 4096, 1], [0, 1], [7, 1]])('button mask %i is button %i', (mask, b) =>
    expect(foreignButtonMaskToButton(mask)).toBe(b),
  );
});

describe('importMacros', () => {
  it('imports a file holding one macro object', () => {
    expect(one({ id: 'x', name: 'N', actions: [] })).toEqual([{ id: 'x', name: 'N', trigger: null, mode: 'hold', actions: [] }]);
  });

  it('skips candidates without actions and fills the defaults in', () => {
    const [m, ...rest] = importMacros('[1, {"actions": []}, "text", {"name": "no actions"}, {"actions": 0}]');
    expect(rest).toEqual([]);
    expect(Object.keys(m)).toEqual(['id', 'name', 'trigger', 'mode', 'actions']);
    expect(m).toMatchObject({ name: 'Импортированный макрос', trigger: null, mode: 'hold', actions: [] });
    expect(m.id).toMatch(/^[0-9a-z]{1,9}$/);
  });

  it.each([
    ['not JSON', '{'],
    ['a null candidate', '[null]'],
    ['a null candidate after a good one', '[{"actions": []}, null]'],
    ['actions that are not a list', '{"actions": 5}'],
    ['a null step', '{"actions": [null]}'],
    ['a numeric type', '{"actions": [{"type": 3}]}'],
    ['an object type', '{"actions": [{"type": {}}]}'],
    ['a mode that is not text', '{"actions": [], "mode": 5}'],
  ])('imports nothing from %s, and says why on the console', (_name, text) => {
    expect(importMacros(text)).toEqual([]);
    expect(consoleError).toHaveBeenCalled();
  });

  it.each([
    [{ type: 'com.example.macro.KeyPressAction', keyCode: 10 }, { type: 'keyDown', vk: 13 }],
    [{ type: 'keyRelease', val: 65 }, { type: 'keyUp', vk: 65 }],
    [{ type: 'keyPress', keyCode: 0, val: 59 }, { type: 'keyDown', vk: 186 }],
    [{ type: 'keyPress' }, { type: 'keyDown' }],
    [{ type: 'mousePress', buttons: 4096 }, { type: 'mouseDown', button: 2 }],
    [{ type: 'mousePress', buttons: 0, val: 3 }, { type: 'mouseDown', button: 3 }],
    [{ type: 'x.MouseReleaseAction', buttons: 2048 }, { type: 'mouseUp', button: 3 }],
    [{ type: 'mouseRelease' }, { type: 'mouseUp' }],
    [{ type: 'DelayAction', delayMs: 0 }, { type: 'delay', ms: 100 }],
    [{ type: 'DelayAction', delayMs: 25 }, { type: 'delay', ms: 25 }],
    [{ type: 'delay', val: 7 }, { type: 'delay', ms: 7 }],
  ])('reads the foreign step %j', (step, expected) => {
    expect(one({ actions: [step] })[0].actions).toEqual([expected]);
  });

  it('leaves out steps that match no rule', () => {
    expect(one({ actions: [5, 'text', true, {}, { type: 'keypress' }, { type: 'Scroll' }] })[0].actions).toEqual([]);
  });

  it.each([
    [{ triggerKey: 61 }, { kind: 'key', code: 187 }],
    [{ triggerKey: 61, isMouseBind: true }, { kind: 'mouse', code: 61 }],
    [{ triggerKey: 0, isMouseBind: true }, null],
    [{ trigger: { kind: 'key', code: 5 }, triggerKey: 61 }, { kind: 'key', code: 5 }],
  ])('reads the trigger of %j', (members, trigger) => {
    expect(one({ actions: [], ...members })[0].trigger).toEqual(trigger);
  });

  it.each([
    [{ mode: 'TOGGLE' }, 'toggle'],
    [{ triggerMode: 'Hold' }, 'hold'],
    [{ mode: '', triggerMode: 'Toggle' }, 'toggle'],
    [{ mode: 'Whatever' }, 'whatever'],
    [{}, 'hold'],
  ])('reads the mode of %j', (members, mode) => {
    expect(one({ actions: [], ...members })[0].mode).toBe(mode);
  });

  it('gives fresh ids to macros whose id is already in the list or earlier in the file', () => {
    const existing: MacroDef[] = [{ id: 'a', name: 'A', trigger: null, mode: 'hold', actions: [] }];
    const result = importMacros('[{"id": "a", "actions": []}, {"id": "b", "actions": []}, {"id": "b", "actions": []}]', existing);
    const ids = result.map((m) => m.id);
    expect(ids[1]).toBe('b');
    expect(new Set([...ids, 'a']).size).toBe(4);
  });

  it('gives a fresh id and the default name where the file holds values that are not text', () => {
    const [m] = one({ id: 12, name: { text: 'x' }, actions: [] });
    expect(typeof m.id).toBe('string');
    expect(m.name).toBe('Импортированный макрос');
  });
});

describe('export', () => {
  const loaded: MacroDef[] = [
    {
      id: 'k1',
      name: 'Клик',
      trigger: { kind: 'mouse', code: 4 },
      mode: 'toggle',
      actions: [
        { type: 'keyDown', vk: 65, button: null, ms: null },
        { type: 'keyUp', vk: 65, button: null, ms: null },
        { type: 'mouseDown', vk: null, button: 2, ms: null },
        { type: 'mouseUp', vk: null, button: 2, ms: null },
        { type: 'delay', vk: null, button: null, ms: 20 },
      ],
    },
    { id: 'k2', name: 'made here', trigger: null, mode: 'hold', actions: [{ type: 'delay', ms: 0 }, { type: 'keyDown', vk: 9 }] },
  ];

  it('writes the layout of the stored file: two spaces a level, no trailing line break', () => {
    expect(exportText([])).toBe('[]');
    const text = exportText([{ id: 'a', name: 'b', trigger: null, mode: 'hold', actions: [] }]);
    expect(text).toBe('[\n  {\n    "id": "a",\n    "name": "b",\n    "trigger": null,\n    "mode": "hold",\n    "actions": []\n  }\n]');
  });

  it('imports back unchanged, with fresh ids where they are taken', () => {
    const text = exportText(loaded);
    expect(importMacros(text)).toEqual(loaded);
    const again = importMacros(text, loaded);
    expect(again.map((m) => m.id)).not.toContain('k1');
    expect(again.map(({ id: _id, ...rest }) => rest)).toEqual(loaded.map(({ id: _id, ...rest }) => rest));
  });

  it('copies with the clipboard interface and says so', async () => {
    resetMacroStoreForTests();
    useMacroStore.setState({ macros: loaded });
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await exportMacros();
    expect(writeText).toHaveBeenCalledWith(exportText(loaded));
    expect(alert).toHaveBeenCalledWith('Макросы скопированы в буфер обмена!');
    alert.mockRestore();
  });

  it('falls back to the copy command when the clipboard refuses, and still says so', async () => {
    resetMacroStoreForTests();
    const writeText = vi.fn().mockRejectedValue(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    let copied: string | null = null;
    document.execCommand = vi.fn(() => {
      copied = document.querySelector('textarea')?.value ?? null;
      return true;
    });
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await exportMacros();
    expect(copied).toBe('[]');
    expect(document.querySelector('textarea')).toBeNull();
    expect(alert).toHaveBeenCalledTimes(1);
    alert.mockRestore();
  });
});
