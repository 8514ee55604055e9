// A page load for one test. The page keeps its store, its event subscriptions and the frame's
// "started" flag in its modules, once per page load, as the program's window does. So each test
// loads those modules afresh, as a reloaded window would, rather than the page carrying a reset.
import { vi } from 'vitest';
import type { EventHandler, ShellEvent } from '../src/bridge';

type Bridge = typeof import('../src/bridge');
type Transport = typeof import('../src/bridge/transport');

export interface PageLoad {
  useMacroStore: typeof import('../src/store/macroStore').useMacroStore;
  /** Every event that reached a handler the page subscribed, one entry per handler reached. */
  delivered: ShellEvent<unknown>[];
}

/** Loads the store afresh; a module of the page imported after this belongs to the same load. */
export async function loadPage(): Promise<PageLoad> {
  vi.resetModules();
  // A window's page talks to its own shell for as long as it lives. An earlier test's load may still
  // have work pending (a save timer, an answer on its way); bound to its own stand-in shell, it can
  // neither call this test's shell nor take its events (the shell sends them to whichever load
  // installed itself last).
  const shell = window.__QM_SHELL__;
  vi.doMock('../src/bridge/transport', async (importOriginal) => {
    const transport = await importOriginal<Transport>();
    return { ...transport, shellTransport: () => (window.__QM_SHELL__ === shell || !shell ? transport.shellTransport() : shell) };
  });
  const delivered: ShellEvent<unknown>[] = [];
  // The real bridge, watched: each subscription records what reaches its handler, so a test sees
  // that a removed handler is reached no more and that no handler is subscribed twice. The next
  // load replaces this watch with its own.
  vi.doMock('../src/bridge', async (importOriginal) => {
    const bridge = await importOriginal<Bridge>();
    const listen: Bridge['listen'] = <T>(eventName: string, handler: EventHandler<T>) =>
      bridge.listen<T>(eventName, (event) => {
        delivered.push(event);
        handler(event);
      });
    return { ...bridge, listen };
  });
  const { useMacroStore } = await import('../src/store/macroStore');
  return { useMacroStore, delivered };
}
