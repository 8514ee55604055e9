import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installStandInShell, type StandInShell } from './standInShell';
import { loadPage, type PageLoad } from './pageLoad';
import { newMacroId } from '../src/store/newMacroId';
import type { MacroDef } from '../src/types';

const macro = (id: string, name = id): MacroDef => ({ id, name, trigger: null, mode: 'hold', actions: [] });
const store = () => useMacroStore.getState();

let shell: StandInShell;
let useMacroStore: PageLoad['useMacroStore'];
let consoleError: ReturnType<typeof vi.spyOn>;

async function loadWith(answer: unknown) {
  shell.answers.load_state = answer;
  await store().init();
}

beforeEach(async () => {
  vi.useFakeTimers();
  shell = installStandInShell();
  ({ useMacroStore } = await loadPage());
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  consoleError.mockRestore();
});

describe('saving', () => {
  it('sends one save, 300 ms after the last of three edits 100 ms apart, with the final list', async () => {
    await loadWith({ macros: [macro('a', 'one')], settings: { snapTap: false } });
    store().updateMacro('a', { name: 'two' });
    await vi.advanceTimersByTimeAsync(100);
    store().updateMacro('a', { name: 'three' });
    await vi.advanceTimersByTimeAsync(100);
    store().updateMacro('a', { mode: 'toggle' });
    await vi.advanceTimersByTimeAsync(299);
    expect(shell.callsOf('save_macros')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.callsOf('save_macros')).toEqual([
      { cmd: 'save_macros', args: { macros: [{ ...macro('a', 'three'), mode: 'toggle' }] } },
    ]);
  });

  it('sends the list of the moment the timer fires, not of the moment of the change', async () => {
    await loadWith({ macros: [], settings: { snapTap: false } });
    store().addMacro();
    useMacroStore.setState({ macros: [...store().macros, macro('late')] });
    await vi.advanceTimersByTimeAsync(300);
    expect((shell.callsOf('save_macros')[0].args.macros as MacroDef[]).map((m) => m.id).slice(-1)).toEqual(['late']);
  });

  it('saves nothing before a load has succeeded, so a failed load never wipes the stored list', async () => {
    shell.failures.load_state = 'cannot read';
    await store().init();
    expect(consoleError).toHaveBeenCalled();
    expect(store().macros).toEqual([]);
    store().addMacro();
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.callsOf('save_macros')).toHaveLength(0);
    // Neither handler is registered after the failure.
    shell.send('macro-state', { id: 'x', running: true });
    expect(store().running).toEqual({});
  });

  it('keeps a failed save in view with its error until a save succeeds; the next change saves the whole list', async () => {
    await loadWith({ macros: [macro('a')], settings: { snapTap: false } });
    store().updateMacro('a', { actions: [{ type: 'delay', ms: -5 }] });
    shell.failures.save_macros = 'invalid value: integer `-5`';
    await vi.advanceTimersByTimeAsync(300);
    expect(consoleError).toHaveBeenCalledWith('saving the macros failed:', 'invalid value: integer `-5`');
    expect(store().saveError).toBe('invalid value: integer `-5`');
    expect(store().macros[0].actions).toEqual([{ type: 'delay', ms: -5 }]);
    // Still failing: the notice stays.
    store().updateMacro('a', { name: 'renamed' });
    await vi.advanceTimersByTimeAsync(300);
    expect(store().saveError).toBe('invalid value: integer `-5`');
    delete shell.failures.save_macros;
    store().updateMacro('a', { actions: [{ type: 'delay', ms: 5 }] });
    await vi.advanceTimersByTimeAsync(300);
    expect(shell.callsOf('save_macros').at(-1)!.args.macros).toEqual([
      { ...macro('a', 'renamed'), actions: [{ type: 'delay', ms: 5 }] },
    ]);
    expect(store().saveError).toBeNull();
  });

  it('a retry sends the unsaved list at once and clears the notice when it succeeds', async () => {
    await loadWith({ macros: [macro('a')], settings: { snapTap: false } });
    shell.failures.save_macros = 'disk full';
    store().updateMacro('a', { name: 'kept' });
    await vi.advanceTimersByTimeAsync(300);
    expect(store().saveError).toBe('disk full');
    delete shell.failures.save_macros;
    store().saveNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.callsOf('save_macros')).toHaveLength(2);
    expect(shell.callsOf('save_macros')[1].args.macros).toEqual([macro('a', 'kept')]);
    expect(store().saveError).toBeNull();
  });

  it('only the answer to the latest save decides the notice, whatever order the answers come in', async () => {
    await loadWith({ macros: [macro('a')], settings: { snapTap: false } });
    const answers: Array<{ resolve: () => void; reject: (e: string) => void }> = [];
    window.__QM_SHELL__!.invoke = (cmd) =>
      cmd === 'save_macros'
        ? new Promise((resolve, reject) => answers.push({ resolve: () => resolve('null'), reject }))
        : Promise.resolve('null');
    store().saveNow();
    store().saveNow();
    answers[1].resolve();
    await vi.advanceTimersByTimeAsync(0);
    answers[0].reject('late failure of an older list');
    await vi.advanceTimersByTimeAsync(0);
    expect(store().saveError).toBeNull();
    store().saveNow();
    store().saveNow();
    answers[3].reject('newest failed');
    await vi.advanceTimersByTimeAsync(0);
    answers[2].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(store().saveError).toBe('newest failed');
  });
});

describe('actions', () => {
  beforeEach(async () => loadWith({ macros: [macro('a'), macro('b')], settings: { snapTap: false } }));

  it('adds "Новый макрос" at the end, selects it and saves', async () => {
    store().addMacro();
    const added = store().macros[2];
    expect(Object.keys(added)).toEqual(['id', 'name', 'trigger', 'mode', 'actions']);
    expect(added).toMatchObject({ name: 'Новый макрос', trigger: null, mode: 'hold', actions: [] });
    expect(store().selectedId).toBe(added.id);
    await vi.advanceTimersByTimeAsync(300);
    expect((shell.callsOf('save_macros')[0].args.macros as MacroDef[]).at(-1)).toEqual(added);
  });

  it('deleting the selected macro clears the selection; deleting another keeps it', () => {
    store().selectMacro('a');
    store().deleteMacro('b');
    expect(store().selectedId).toBe('a');
    store().deleteMacro('a');
    expect(store().selectedId).toBeNull();
    expect(store().macros).toEqual([]);
  });

  it('changes and removes macros that share one id together', () => {
    store().setMacros([macro('a', 'x'), macro('b'), macro('a', 'y')]);
    store().updateMacro('a', { name: 'z' });
    expect(store().macros.map((m) => m.name)).toEqual(['z', 'b', 'z']);
    store().deleteMacro('a');
    expect(store().macros.map((m) => m.id)).toEqual(['b']);
  });

  it('lays a patch over a macro, keeping the order of its keys and the other macros untouched', () => {
    const before = store().macros;
    store().updateMacro('a', { trigger: { kind: 'key', code: 65 } });
    expect(Object.keys(store().macros[0])).toEqual(['id', 'name', 'trigger', 'mode', 'actions']);
    expect(store().macros[1]).toBe(before[1]);
    expect(before[0].trigger).toBeNull();
  });

  it('selecting and "macro-state" events send nothing; an unknown id still gets its entry', async () => {
    const sent = shell.calls.length;
    store().selectMacro('b');
    shell.send('macro-state', { id: 'zzz', running: true });
    shell.send('macro-state', { id: 'a', running: true });
    shell.send('macro-state', { id: 'a', running: false });
    await vi.advanceTimersByTimeAsync(1000);
    expect(store().running).toEqual({ zzz: true, a: false });
    expect(shell.calls.length).toBe(sent);
  });

  it('"bind-captured" sets the trigger only for a capture aimed at "trigger" and always ends the capture', async () => {
    store().selectMacro('a');
    await store().beginCapture('trigger');
    expect(store()).toMatchObject({ capturing: true, captureTarget: 'trigger' });
    shell.send('bind-captured', { cancelled: false, kind: 'mouse', code: 4 });
    expect(store().macros[0].trigger).toEqual({ kind: 'mouse', code: 4 });
    expect(store()).toMatchObject({ capturing: false, captureTarget: null });

    await store().beginCapture('other');
    shell.send('bind-captured', { cancelled: false, kind: 'key', code: 65 });
    expect(store().macros[0].trigger).toEqual({ kind: 'mouse', code: 4 });
    expect(store().capturing).toBe(false);
  });

  it('setSnapTap keeps the value when the file is not stored, and the retry stores the value of the moment', async () => {
    await loadWith({ macros: [macro('a')], settings: { snapTap: false } });
    shell.failures.set_snap_tap = 'could not save settings.json: permission denied (creating settings.tmp)';
    await store().setSnapTap(true);
    expect(store().settings.snapTap).toBe(true);
    expect(store().settingsSaveError).toBe('could not save settings.json: permission denied (creating settings.tmp)');
    expect(store().saveError).toBeNull();
    await store().setSnapTap(false);
    delete shell.failures.set_snap_tap;
    store().retrySaves();
    await vi.advanceTimersByTimeAsync(0);
    expect(store().settingsSaveError).toBeNull();
    // The retry stores what failed, and nothing else.
    expect(shell.callsOf('set_snap_tap').map((c) => c.args)).toEqual([{ on: true }, { on: false }, { on: false }]);
    expect(shell.callsOf('save_macros')).toHaveLength(0);
  });

  it('takes the answer of the latest settings save only', async () => {
    await loadWith({ macros: [], settings: { snapTap: false } });
    const answers: Array<{ resolve: () => void; reject: (e: string) => void }> = [];
    window.__QM_SHELL__!.invoke = (cmd) =>
      cmd === 'set_snap_tap'
        ? new Promise((resolve, reject) => answers.push({ resolve: () => resolve('null'), reject }))
        : Promise.resolve('null');
    const first = store().setSnapTap(true);
    const second = store().setSnapTap(false);
    answers[1].reject('could not save settings.json: no space left on device (writing settings.tmp)');
    answers[0].resolve();
    await Promise.all([first, second]);
    expect(store().settingsSaveError).toContain('no space left on device');
    expect(store().settings.snapTap).toBe(false);
  });
});

describe('loading', () => {
  it.each([
    ['null macros', { macros: null, settings: { snapTap: true } }, [], { snapTap: true }],
    ['missing settings', { macros: [macro('a')] }, [macro('a')], { snapTap: false }],
    ['an empty object', {}, [], { snapTap: false }],
    ['null', null, [], { snapTap: false }],
  ])('takes %s as empty values', async (_name, answer, macros, settings) => {
    await loadWith(answer);
    expect(store().macros).toEqual(macros);
    expect(store().settings).toEqual(settings);
  });

  it.each([
    ['the file and the reason', { macros: [], keptFile: { path: '/d/macros.json', reason: 'it cannot be read: permission denied (opening)' } },
      { path: '/d/macros.json', reason: 'it cannot be read: permission denied (opening)' }],
    ['no member', { macros: [] }, null],
    ['a member without its reason', { macros: [], keptFile: { path: '/d/macros.json' } }, null],
    ['a member that is text', { macros: [], keptFile: '/d/macros.json' }, null],
  ])('takes %s of a stored file that could not even be kept aside', async (_name, answer, kept) => {
    await loadWith(answer);
    expect(store().keptFile).toEqual(kept);
  });

  it.each([
    ['the path of the copy', { macros: [], settings: { snapTap: false }, corruptCopy: '/d/macros_corrupt.json' }, '/d/macros_corrupt.json'],
    ['no member', { macros: [], settings: { snapTap: false } }, null],
    ['a member that is not text', { macros: [], settings: { snapTap: false }, corruptCopy: true }, null],
  ])('takes %s of an unreadable stored file from the answer', async (_name, answer, copy) => {
    await loadWith(answer);
    expect(store().corruptCopy).toBe(copy);
    store().dismissCorruptCopy();
    expect(store().corruptCopy).toBeNull();
  });

  it('subscribes only after the load has answered, and touches neither the selection nor the running map', async () => {
    useMacroStore.setState({ selectedId: 'kept', running: { r: true } });
    shell.answers.load_state = { macros: [macro('a')], settings: { snapTap: false } };
    const pending = store().init();
    shell.send('macro-state', { id: 'early', running: true });
    await pending;
    shell.send('macro-state', { id: 'a', running: true });
    expect(store().running).toEqual({ r: true, a: true });
    expect(store().selectedId).toBe('kept');
    expect(shell.calls.map((c) => c.cmd)).toEqual(['load_state']);
  });
});

describe('newMacroId', () => {
  it('gives up to nine base-36 digits', () => {
    for (let i = 0; i < 200; i++) expect(newMacroId()).toMatch(/^[0-9a-z]{1,9}$/);
  });
});
