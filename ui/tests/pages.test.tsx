import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { installStandInShell, type StandInShell } from './standInShell';
import { clearListenersForTests, listenerCountForTests } from '../src/bridge';
import { resetMacroStoreForTests, useMacroStore } from '../src/store/macroStore';
import { MainPage } from '../src/components/MainPage';
import { HudPage } from '../src/components/HudPage';

let shell: StandInShell;
beforeEach(() => {
  shell = installStandInShell();
  shell.answers.load_state = { macros: [], settings: { snapTap: false } };
  resetMacroStoreForTests();
  clearListenersForTests();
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
    expect(listenerCountForTests('macro-state')).toBe(1);
    expect(listenerCountForTests('bind-captured')).toBe(1);
    expect(screen.getByText('Нет сохраненных макросов')).toBeTruthy();
  });
});

describe('HudPage', () => {
  it('removes its "cps" handler on unmount, also when it goes before the registration is in place', async () => {
    const view = render(<HudPage />);
    view.unmount();
    await act(async () => {});
    expect(listenerCountForTests('cps')).toBe(0);
    render(<HudPage />);
    await act(async () => {});
    act(() => shell.send('cps', { l: 3, r: 4 }));
    expect(screen.getByText('LMB: 3')).toBeTruthy();
    expect(listenerCountForTests('cps')).toBe(1);
    cleanup();
    await act(async () => {});
    expect(listenerCountForTests('cps')).toBe(0);
  });
});

describe('the library', () => {
  it('renders the rows of a long list that are in view, not all of them', () => {
    const macros = Array.from({ length: 500 }, (_, i) => ({ id: `m${i}`, name: `Macro ${i}`, trigger: null, mode: 'hold', actions: [] }));
    useMacroStore.setState({ macros });
    render(<MainPage />);
    const names = screen.getAllByTestId('macro-name').map((e) => e.textContent);
    expect(names.slice(0, 3)).toEqual(['Macro 0', 'Macro 1', 'Macro 2']);
    expect(names.length).toBeLessThan(500);
  });
});
