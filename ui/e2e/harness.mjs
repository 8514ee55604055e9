// Serves the built page on 127.0.0.1 and opens it in the system's Chromium, with a stand-in
// for the desktop shell in place of the real transport: it records every command the page sends,
// answers them, and sends events to the page.
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..');
const dist = join(ui, 'dist');
export const screenshotDir = join(ui, 'test-results', 'screens');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

/** How long a test waits for what must come: a bound that only a fault reaches. */
export const ARRIVAL_BOUND_MS = 10000;

/** Polls `check` until it gives a truthy value, which it returns; fails after `timeout` ms saying what did not come. */
export async function waitUntil(what, check, timeout = ARRIVAL_BOUND_MS) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${timeout} ms`);
    await delay(20);
  }
}

/** Waits until `fn` holds in the page (polled at each frame); fails after `timeout` ms saying what did not come. */
export async function pageState(page, what, fn, arg, timeout = ARRIVAL_BOUND_MS) {
  try {
    await page.waitForFunction(fn, arg, { timeout });
  } catch (error) {
    throw new Error(`${what}: not within ${timeout} ms (${error.message.split('\n')[0]})`);
  }
}

/** The page's transitions and animations have run out (endless ones aside): what a picture or a layout check should see. */
export const animationsDone = (page) =>
  pageState(page, 'the transitions to end', () =>
    document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity),
  );

// The page's pause between a change of the list and its save, read from the page's source so that
// the barrier below follows it.
const SAVE_DELAY_MS = Number(
  readFileSync(join(ui, 'src', 'store', 'macroStore.ts'), 'utf8').match(/export const SAVE_DELAY_MS = (\d+);/)?.[1],
);
if (!(SAVE_DELAY_MS > 0)) throw new Error('no SAVE_DELAY_MS in src/store/macroStore.ts');

/**
 * Waits until every save that the page had put off when called has gone out. The page's timers fire
 * in the order of their deadlines, so a timer of the save pause set after the page's own fires after
 * it; a name being typed reaches the list first, at the next frame (or its fallback timer, which a
 * timer of the pause set later also follows). No save set off by what came before is missed, and
 * any that a test proves absent would have been seen.
 */
export const afterSavePause = (page) =>
  page.evaluate(async (pause) => {
    const after = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    await Promise.race([new Promise((resolve) => requestAnimationFrame(resolve)), after(pause)]);
    await after(pause);
  }, SAVE_DELAY_MS);

/** Every path the page asked for, so that tests can see what was fetched. */
export const served = [];

function startServer() {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    // Chromium asks for a favicon on its own; the program's shell never does.
    if (path === '/favicon.ico') {
      res.writeHead(204).end();
      return;
    }
    served.push(path);
    const file = normalize(join(dist, path === '/' ? 'index.html' : path));
    if (!file.startsWith(dist) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Runs in the page before its own script: the stand-in shell of the transport contract.
function installStandIn(config) {
  let releaseLoad;
  const loadGate = config.holdLoad ? new Promise((r) => (releaseLoad = r)) : Promise.resolve();
  const test = {
    calls: [],
    releaseLoad: () => releaseLoad && releaseLoad(),
    failures: config.failures ?? {},
  };
  window.__QM_TEST__ = test;
  if (config.transport === 'webview2') {
    // As the Windows shell: its prelude gives only the label and the transport's name, and
    // window.chrome.webview carries the calls, answers and events as web messages.
    const listeners = [];
    const host = {
      posted: [],
      postMessage(message) {
        host.posted.push(message);
        const { id, cmd, args } = JSON.parse(message);
        test.calls.push({ cmd, args, at: performance.now() });
        const reply = (data) => setTimeout(() => host.deliver(data), 0);
        if (cmd in test.failures) return reply({ id, ok: false, error: test.failures[cmd] });
        if (cmd === 'load_state') return loadGate.then(() => reply({ id, ok: true, answer: JSON.stringify(config.loadState) }));
        reply({ id, ok: true, answer: 'null' });
      },
      addEventListener(type, listener) {
        if (type === 'message') listeners.push(listener);
      },
      deliver(data) {
        for (const listener of listeners) listener({ data });
      },
    };
    window.chrome = { webview: host };
    Object.defineProperty(window, '__QM_SHELL__', {
      value: { label: config.label, transport: 'webview2' },
      enumerable: false,
      configurable: false,
      writable: false,
    });
    return;
  }
  window.__QM_SHELL__ = {
    label: config.label,
    invoke(cmd, argsJson) {
      test.calls.push({ cmd, args: JSON.parse(argsJson), at: performance.now() });
      if (cmd in test.failures) return Promise.reject(test.failures[cmd]);
      if (cmd === 'load_state') return loadGate.then(() => JSON.stringify(config.loadState));
      return Promise.resolve('null');
    },
  };
}

export async function launch() {
  if (!existsSync(join(dist, 'index.html'))) throw new Error('build the page first (npm run build)');
  mkdirSync(screenshotDir, { recursive: true });
  const server = await startServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  const profile = mkdtempSync(join(tmpdir(), 'qm-e2e-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    // The main window's default size; tests of other sizes set their own.
    viewport: { width: 1100, height: 720 },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });

  async function open({ label = 'main', loadState = { macros: [], settings: { snapTap: false } }, failures, holdLoad = false, viewport, transport } = {}) {
    const page = await context.newPage();
    if (viewport) await page.setViewportSize(viewport);
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    await page.addInitScript(installStandIn, { label, loadState, failures, holdLoad, transport });
    await page.goto(`${base}/index.html`);
    const shell = {
      page,
      errors,
      /** The commands the page has sent so far. */
      calls: () => page.evaluate(() => window.__QM_TEST__.calls),
      /** The commands of one name. */
      callsOf: async (cmd) => (await shell.calls()).filter((c) => c.cmd === cmd),
      /** Sends a native event to the page. */
      send: (name, payload) =>
        transport === 'webview2'
          ? page.evaluate(([n, p]) => window.chrome.webview.deliver({ event: n, payload: JSON.stringify(p) }), [name, payload])
          : page.evaluate(([n, p]) => window.__QM_SHELL__.dispatch(n, JSON.stringify(p)), [name, payload]),
      /** Hands the page a web message as the Windows shell would (transport "webview2" only). */
      deliver: (data) => page.evaluate((d) => window.chrome.webview.deliver(d), data),
      /** The web messages the page posted (transport "webview2" only). */
      posted: () => page.evaluate(() => window.chrome.webview.posted),
      releaseLoad: () => page.evaluate(() => window.__QM_TEST__.releaseLoad()),
      screenshot: (name) => page.screenshot({ path: join(screenshotDir, `${name}.png`) }),
      /** Waits until the saves the page had put off have gone out (see afterSavePause). */
      afterSavePause: () => afterSavePause(page),
      /**
       * The last "save_macros" list, once the save pause has run out. Given `until`, it goes on
       * looking (at most `timeout` ms) until the last list satisfies it: on a loaded machine a large
       * list's save can come later than the pause.
       */
      lastSaved: async (until, { timeout = ARRIVAL_BOUND_MS } = {}) => {
        await afterSavePause(page);
        const last = async () => {
          const saves = await shell.callsOf('save_macros');
          return saves.length ? saves[saves.length - 1].args.macros : undefined;
        };
        let macros = await last();
        const deadline = Date.now() + timeout;
        while (until && !(macros && until(macros)) && Date.now() < deadline) {
          await delay(100);
          macros = await last();
        }
        return macros;
      },
      close: () => page.close(),
    };
    await page.waitForFunction(() => document.getElementById('root')?.childElementCount > 0);
    return shell;
  }

  return {
    base,
    context,
    open,
    async close() {
      await context.close();
      await new Promise((r) => server.close(r));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** A macro as "load_state" delivers it: every member written, null where absent. */
export function loadedMacro(id, name, { trigger = null, mode = 'hold', actions = [] } = {}) {
  return {
    id,
    name,
    trigger,
    mode,
    actions: actions.map((a) => ({ type: a.type, vk: a.vk ?? null, button: a.button ?? null, ms: a.ms ?? null })),
  };
}
