import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  exportMacros,
  exportText,
  foreignButtonMaskToButton,
  foreignKeyCodeToVk,
  importMacros,
  importMessage,
  isStorableText,
  type ImportResult,
} from '../src/io/importExport';
import { useMacroStore } from '../src/store/macroStore';
import type { MacroDef } from '../src/types';

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => consoleError.mockRestore());

const one = (macro: unknown) => importMacros(JSON.stringify(macro)).macros;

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
    expect(importMacros(JSON.stringify({ id: 'x', name: 'N', actions: [] }))).toEqual({
      macros: [{ id: 'x', name: 'N', trigger: null, mode: 'hold', actions: [] }],
      leftOut: [],
    });
  });

  it('fills the defaults in, and reports every candidate that is no macro', () => {
    const { macros, leftOut } = importMacros('[1, {"actions": []}, "text", {"name": "no actions"}, {"actions": 0}, null]');
    expect(macros).toHaveLength(1);
    const [m] = macros;
    expect(Object.keys(m)).toEqual(['id', 'name', 'trigger', 'mode', 'actions']);
    expect(m).toMatchObject({ name: 'Импортированный макрос', trigger: null, mode: 'hold', actions: [] });
    expect(m.id).toMatch(/^[0-9a-z]{1,9}$/);
    expect(leftOut).toEqual([
      'элемент 1: 1 — не макрос',
      'элемент 3: "text" — не макрос',
      '«no actions»: нет списка шагов «actions» — не макрос',
      'элемент 5: нет списка шагов «actions» — не макрос',
      'элемент 6: пустое значение (null) — не макрос',
    ]);
  });

  it('a file that is not JSON imports nothing and keeps the reader\'s message', () => {
    const result = importMacros('{');
    expect(result.macros).toEqual([]);
    expect(result.notJson).toMatch(/JSON/);
    expect(consoleError).toHaveBeenCalled();
  });

  it.each([
    ['a null candidate after a good one', '[{"actions": []}, null]', 1, 'элемент 2: пустое значение (null) — не макрос'],
    ['actions that are not a list', '[{"actions": []}, {"name": "A", "actions": 5}]', 1, '«A»: «actions» 5 — не список шагов'],
    ['a mode that is not text', '[{"actions": [], "mode": 5}, {"actions": []}]', 1, 'элемент 1: режим 5 — не текст'],
  ])('leaves out only the macro with %s', (_name, text, count, line) => {
    const { macros, leftOut } = importMacros(text);
    expect(macros).toHaveLength(count);
    expect(leftOut).toEqual([line]);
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
    [{ type: 'delay', ms: 4294967295 }, { type: 'delay', ms: 4294967295 }],
    [['keyDown', 65, null, null], { type: 'keyDown', vk: 65, button: null, ms: null }],
  ])('reads the step %j', (step, expected) => {
    expect(one({ actions: [step] })[0].actions).toEqual([expected]);
  });

  it.each([
    [{ type: 'DelayAction', delayMs: -40 }, 'задержка -40'],
    [{ type: 'DelayAction', delayMs: 1.5 }, 'задержка 1.5'],
    [{ type: 'DelayAction', delayMs: {} }, 'задержка {}'],
    [{ type: 'delay', val: '25' }, 'задержка "25"'],
    [{ type: 'delay', ms: 4294967296 }, 'задержка 4294967296'],
    [{ type: 'delay', ms: -1 }, 'задержка -1'],
    [{ type: 'keyDown', vk: 65.5 }, 'код клавиши 65.5'],
    [{ type: 'keyPress', keyCode: '65' }, 'код клавиши "65"'],
    [{ type: 'mousePress', val: -2 }, 'кнопка мыши -2'],
    [5, '5 — не шаг'],
    [null, 'пустой шаг (null)'],
    [{ type: 3 }, 'тип шага 3 — не текст'],
    [{ type: {} }, 'тип шага {} — не текст'],
    [{}, 'у шага нет типа'],
    [{ type: 'Scroll' }, 'неизвестный тип шага "Scroll"'],
  ])('leaves out the step %j that the program cannot store, and says why', (step, reason) => {
    const { macros, leftOut } = importMacros(
      JSON.stringify({ name: 'M', actions: [{ type: 'delay', ms: 5 }, step, { type: 'keyUp', vk: 9 }] }),
    );
    expect(macros[0].actions).toEqual([{ type: 'delay', ms: 5 }, { type: 'keyUp', vk: 9 }]);
    expect(leftOut).toHaveLength(1);
    expect(leftOut[0]).toMatch(/^«M», шаг 2: /);
    expect(leftOut[0]).toContain(reason);
  });

  it.each([
    [{ triggerKey: 61 }, { kind: 'key', code: 187 }],
    [{ triggerKey: 61, isMouseBind: true }, { kind: 'mouse', code: 61 }],
    [{ triggerKey: 0, isMouseBind: true }, null],
    [{ trigger: { kind: 'key', code: 5 }, triggerKey: 61 }, { kind: 'key', code: 5 }],
    [{ trigger: { kind: 'mouse', code: 2, extra: 1 } }, { kind: 'mouse', code: 2 }],
    [{ trigger: ['key', 70] }, { kind: 'key', code: 70 }],
  ])('reads the trigger of %j', (members, trigger) => {
    expect(one({ actions: [], ...members })[0].trigger).toEqual(trigger);
  });

  it.each([
    [{ trigger: 'F5' }, '"F5"'],
    [{ trigger: true }, 'true'],
    [{ trigger: { code: { vk: 1 } } }, '{"code":{"vk":1}}'],
    [{ trigger: { kind: 'key', code: -1 } }, '{"kind":"key","code":-1}'],
    [{ trigger: { kind: 7, code: 1 } }, '{"kind":7,"code":1}'],
    [{ triggerKey: 'F5' }, '"F5"'],
    [{ triggerKey: 1.5, isMouseBind: true }, '1.5'],
  ])('imports the macro without the trigger %j the program cannot store', (members, value) => {
    const { macros, leftOut } = importMacros(JSON.stringify({ name: 'T', actions: [], ...members }));
    expect(macros[0].trigger).toBeNull();
    expect(leftOut).toEqual([`«T»: триггер ${value} не прочитан — макрос добавлен без триггера`]);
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
    const ids = result.macros.map((m) => m.id);
    expect(ids[1]).toBe('b');
    expect(new Set([...ids, 'a']).size).toBe(4);
  });

  it('reads a macro in the array form of the stored file', () => {
    expect(importMacros('[["m1", "Arr", ["mouse", 4], "toggle", [["delay", null, null, 20]]]]').macros).toEqual([
      { id: 'm1', name: 'Arr', trigger: { kind: 'mouse', code: 4 }, mode: 'toggle', actions: [{ type: 'delay', vk: null, button: null, ms: 20 }] },
    ]);
  });

  it('replaces texts the program cannot store: a fresh id, the default name', () => {
    const { macros, leftOut } = importMacros('{"id": 12, "name": {"text": "x"}, "actions": []}');
    expect(typeof macros[0].id).toBe('string');
    expect(macros[0].name).toBe('Импортированный макрос');
    expect(leftOut).toEqual(['макрос: имя {"text":"x"} — не текст, дано имя «Импортированный макрос»']);
    // An unpaired surrogate: the program's JSON reader refuses the text.
    const lone = importMacros('{"id": "\\ud800", "name": "a\\udc00", "mode": "\\ud800", "actions": []}');
    expect(lone.macros).toEqual([]);
    expect(isStorableText('é 😀')).toBe(true);
    expect(isStorableText('\ud83d')).toBe(false);
  });
});

describe('the import message', () => {
  it.each([
    [{ macros: [], leftOut: [], notJson: 'Unexpected token' }, 'Файл «f.json» не импортирован: это не JSON (Unexpected token).'],
    [{ macros: [], leftOut: [] }, 'В файле «f.json» нет макросов.'],
    [{ macros: [{}, {}], leftOut: [] }, 'Импортировано макросов: 2.'],
    [{ macros: [{}], leftOut: ['a', 'b'] }, 'Импортировано макросов: 1.\n\nНе импортировано:\n• a\n• b'],
    [{ macros: [], leftOut: ['a'] }, 'Импортировано макросов: 0.\n\nНе импортировано:\n• a'],
  ])('for %j reads as expected', (result, message) => {
    expect(importMessage(result as ImportResult, 'f.json')).toBe(message);
  });

  it('lists at most twelve things left out, then how many more', () => {
    const leftOut = Array.from({ length: 30 }, (_, i) => `x${i}`);
    const lines = importMessage({ macros: [], leftOut }, 'f').split('\n');
    expect(lines.filter((l) => l.startsWith('•'))).toHaveLength(12);
    expect(lines.at(-1)).toBe('… и ещё 18');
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
    expect(importMacros(text)).toEqual({ macros: loaded, leftOut: [] });
    const again = importMacros(text, loaded).macros;
    expect(again.map((m) => m.id)).not.toContain('k1');
    expect(again.map(({ id: _id, ...rest }) => rest)).toEqual(loaded.map(({ id: _id, ...rest }) => rest));
  });

  it('copies with the clipboard interface and says so', async () => {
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
    useMacroStore.setState({ macros: [] });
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
