import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { installStandInShell, type StandInShell } from './standInShell';
import { loadPage, type PageLoad } from './pageLoad';

let shell: StandInShell;
let page: PageLoad;
let useMacroStore: PageLoad['useMacroStore'];
let MainPage: typeof import('../src/components/MainPage').MainPage;
let HudPage: typeof import('../src/components/HudPage').HudPage;
beforeEach(async () => {
  shell = installStandInShell();
  shell.answers.load_state = { macros: [], settings: { snapTap: false } };
  page = await loadPage();
  useMacroStore = page.useMacroStore;
  ({ MainPage } = await import('../src/components/MainPage'));
  ({ HudPage } = await import('../src/components/HudPage'));
});
afterEach(cleanup);

describe('MainPage', () => {
  it('starts the store once per page load, however often it is mounted', async () => {
    const first = render(<MainPage />);
    await act(async () => {});
    first.unmount();
    render(<MainPage />);
    await act(async () => {});
    expect(shell.calls.map((c) => c.cmd)).toEqual(['load_state']);
    act(() => shell.send('macro-state', { id: 'x', running: true }));
    act(() => shell.send('bind-captured', { cancelled: true, kind: 'key', code: 0 }));
    expect(page.delivered.map((e) => e.event)).toEqual(['macro-state', 'bind-captured']);
    expect(useMacroStore.getState().running).toEqual({ x: true });
    expect(screen.getByTestId('library').textContent).toContain('Нет сохраненных макросов');
  });
});

describe('the name field', () => {
  const two = [
    { id: 'a', name: 'A', trigger: null, mode: 'hold', actions: [] },
    { id: 'b', name: 'B', trigger: null, mode: 'hold', actions: [] },
  ];

  async function editorFor(id: string) {
    shell.answers.load_state = { macros: two, settings: { snapTap: false } };
    render(<MainPage />);
    await act(async () => {});
    act(() => useMacroStore.getState().selectMacro(id));
    return screen.getByTestId('name-field') as HTMLInputElement;
  }

  it('shows every key at once and hands a burst of keys to the store as one change', async () => {
    const field = await editorFor('a');
    let changes = 0;
    const stop = useMacroStore.subscribe((state, before) => {
      if (state.macros !== before.macros) changes++;
    });
    for (const text of ['A1', 'A12', 'A123']) fireEvent.change(field, { target: { value: text } });
    expect(field.value).toBe('A123');
    expect(changes).toBe(0);
    await act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined))));
    stop();
    expect(changes).toBe(1);
    expect(useMacroStore.getState().macros.map((m) => m.name)).toEqual(['A123', 'B']);
    expect(screen.getAllByTestId('macro-name').map((e) => e.textContent)).toEqual(['A123', 'B']);
  });

  it('gives what was typed to the macro it was typed for when another is selected before the store took it', async () => {
    const field = await editorFor('a');
    fireEvent.change(field, { target: { value: 'A typed' } });
    act(() => useMacroStore.getState().selectMacro('b'));
    expect(field.value).toBe('B');
    fireEvent.change(field, { target: { value: 'B typed' } });
    fireEvent.blur(field);
    expect(useMacroStore.getState().macros.map((m) => m.name)).toEqual(['A typed', 'B typed']);
  });
});

describe('the notices about the stored macros', () => {
  async function frameWith(answer: unknown) {
    shell.answers.load_state = answer;
    render(<MainPage />);
    await act(async () => {});
  }

  it('shows a failed save with its error until a save succeeds, and retries on request', async () => {
    vi.useFakeTimers();
    try {
      await frameWith({ macros: [{ id: 'a', name: 'A', trigger: null, mode: 'hold', actions: [] }], settings: { snapTap: false } });
      vi.spyOn(console, 'error').mockImplementation(() => {});
      // The program's own answer when the data folder cannot be written.
      shell.failures.save_macros = 'could not save macros.json: permission denied (creating macros.tmp)';
      act(() => useMacroStore.getState().updateMacro('a', { name: 'B' }));
      await act(() => vi.advanceTimersByTimeAsync(300));
      expect(screen.getByTestId('save-error').textContent).toContain(
        'Не удалось сохранить макросы: could not save macros.json: permission denied (creating macros.tmp).',
      );

      delete shell.failures.save_macros;
      fireEvent.click(screen.getByTestId('save-retry'));
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect(shell.callsOf('save_macros').map((c) => (c.args.macros as { name: string }[])[0].name)).toEqual(['B', 'B']);
      expect(screen.queryByTestId('save-error')).toBeNull();
    } finally {
      vi.restoreAllMocks();
      vi.useRealTimers();
    }
  });

  it('shows a settings file that was not stored in the same notice, and keeps the switch as the user set it', async () => {
    await frameWith({ macros: [], settings: { snapTap: false } });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      shell.failures.set_snap_tap = 'could not save settings.json: read-only file system (creating settings.tmp)';
      fireEvent.click(screen.getByText('FEATURES'));
      const toggle = screen.getByTestId('snap-switch').querySelector('[role="switch"]')!;
      fireEvent.click(toggle);
      await act(async () => {});
      expect(toggle.getAttribute('aria-checked')).toBe('true');
      expect(screen.getByTestId('save-error').textContent).toContain(
        'Не удалось сохранить настройки: could not save settings.json: read-only file system (creating settings.tmp).',
      );
      expect(screen.getByTestId('save-error').textContent).not.toContain('макросы');
      delete shell.failures.set_snap_tap;
      fireEvent.click(screen.getByTestId('save-retry'));
      await act(async () => {});
      expect(screen.queryByTestId('save-error')).toBeNull();
      expect(shell.callsOf('set_snap_tap').map((c) => c.args)).toEqual([{ on: true }, { on: true }]);
      expect(toggle.getAttribute('aria-checked')).toBe('true');
    } finally {
      vi.restoreAllMocks();
    }
  });

  it('says where a stored file that could not be kept aside is, and why nothing is saved', async () => {
    await frameWith({
      macros: [],
      settings: { snapTap: false },
      keptFile: { path: '/home/u/.local/share/q/macros.json', reason: 'it cannot be read: permission denied (opening)' },
    });
    const text = screen.getByTestId('kept-file').textContent;
    expect(text).toContain('(it cannot be read: permission denied (opening))');
    expect(text).toContain('изменения не сохраняются, пока программа не будет запущена заново');
    expect(text).toContain('Файл: /home/u/.local/share/q/macros.json');
  });

  it('no longer calls the library empty once the user has added macros after a corrupt load', async () => {
    vi.useFakeTimers();
    try {
      await frameWith({ macros: [], settings: { snapTap: false }, corruptCopy: '/d/macros_corrupt-2.json' });
      act(() => useMacroStore.getState().addMacro());
      expect(screen.getByTestId('corrupt-copy').textContent).toContain(
        'Сохранённые макросы не удалось прочитать, поэтому библиотека открылась пустой. Копия файла сохранена здесь: /d/macros_corrupt-2.json',
      );
    } finally {
      vi.useRealTimers();
    }
  });

  it('names the copy of a stored file that could not be read, until it is closed', async () => {
    await frameWith({ macros: [], settings: { snapTap: false }, corruptCopy: '/home/u/.local/share/q/macros_corrupt.json' });
    expect(screen.getByTestId('corrupt-copy').textContent).toContain(
      'Сохранённые макросы не удалось прочитать, поэтому библиотека пуста. Копия файла сохранена здесь: /home/u/.local/share/q/macros_corrupt.json',
    );
    fireEvent.click(screen.getByTestId('corrupt-copy-close'));
    expect(screen.queryByTestId('corrupt-copy')).toBeNull();
  });

  it('shows nothing when the store was read and every save went through', async () => {
    await frameWith({ macros: [], settings: { snapTap: false } });
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('HudPage', () => {
  it('removes its "cps" handler on unmount, also when it goes before the registration is in place', async () => {
    const view = render(<HudPage />);
    view.unmount();
    await act(async () => {});
    shell.send('cps', { l: 1, r: 2 });
    expect(page.delivered).toEqual([]);
    render(<HudPage />);
    await act(async () => {});
    act(() => shell.send('cps', { l: 3, r: 4 }));
    expect(screen.getByTestId('hud-l').textContent).toBe('LMB: 3');
    expect(page.delivered).toEqual([{ event: 'cps', payload: { l: 3, r: 4 } }]);
    cleanup();
    await act(async () => {});
    shell.send('cps', { l: 5, r: 6 });
    expect(page.delivered).toHaveLength(1);
  });
});

describe('the library', () => {
  it('renders the rows of a long list that are in view, not all of them', async () => {
    const macros = Array.from({ length: 500 }, (_, i) => ({ id: `m${i}`, name: `Macro ${i}`, trigger: null, mode: 'hold', actions: [] }));
    shell.answers.load_state = { macros, settings: { snapTap: false } };
    render(<MainPage />);
    await act(async () => {});
    const names = screen.getAllByTestId('macro-name').map((e) => e.textContent);
    expect(names.slice(0, 3)).toEqual(['Macro 0', 'Macro 1', 'Macro 2']);
    expect(names.length).toBeLessThan(500);
  });
});
