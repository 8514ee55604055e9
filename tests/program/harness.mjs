// Starts what an end-to-end test needs and ends each of it by its own process id: a virtual X
// display, the program under test with WebDriver automation on, and WebKitWebDriver attached to it.
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { Builder } from "selenium-webdriver";

export const root = new URL("../..", import.meta.url).pathname;
export const buildDir = process.env.QM_BUILD_DIR ?? join(root, "build/default");
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, check, timeoutMs = 10000, everyMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await within(Math.max(end - Date.now(), 1), what, check());
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

// What a child process printed, for a failure's message.
export function printed(proc) {
  const text = [`exit: ${proc.proc.exitCode ?? proc.proc.signalCode ?? "still running"}`];
  if (proc.out.stdout.trim()) text.push(`stdout:\n${proc.out.stdout.trimEnd()}`);
  if (proc.out.stderr.trim()) text.push(`stderr:\n${proc.out.stderr.trimEnd()}`);
  return text.join("\n");
}

// `promise`, or a failure once `ms` have passed or `program` (when given) has ended, whichever
// comes first: no step waits for a program that is gone, nor for ever.
export function within(ms, what, promise, program) {
  let timer;
  const racers = [
    Promise.resolve(promise),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms${program ? `\n${printed(program)}` : ""}`)), ms);
    }),
  ];
  if (program) {
    racers.push(program.exited.then((code) => {
      throw new Error(`${what}: the program ended (${code}) first\n${printed(program)}`);
    }));
  }
  return Promise.race(racers).finally(() => clearTimeout(timer));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Every child started here, so that a watchdog can end them if the suite overruns.
const children = new Set();

// One child process: its output, and a promise of its exit code.
function child(command, args, env) {
  const proc = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  const out = { stdout: "", stderr: "" };
  proc.stdout.on("data", (d) => (out.stdout += d));
  proc.stderr.on("data", (d) => (out.stderr += d));
  proc.on("error", (e) => (out.stderr += `\n${command}: ${e.message}`));
  // "exit", not "close": the web processes inherit the program's output and may outlive it.
  const exited = new Promise((resolve) => proc.on("exit", (code, signal) => resolve(code ?? signal)));
  const entry = { proc, out, exited, pid: proc.pid, kill: (signal = "SIGTERM") => proc.exitCode === null && proc.signalCode === null && proc.kill(signal) };
  children.add(entry);
  exited.then(() => children.delete(entry));
  return entry;
}

// Ends the whole suite, children first, if it runs longer than `ms`: a hung step must not hold the
// machine (node's own per-test timeouts cannot end a step that never yields).
export function watchdog(ms, name) {
  const timer = setTimeout(() => {
    process.stderr.write(`${name}: still running after ${ms} ms; ending it\n`);
    for (const c of children) {
      process.stderr.write(`${c.proc.spawnfile} ${printed(c)}\n`);
      try { c.proc.kill("SIGKILL"); } catch {}
    }
    process.exit(124);
  }, ms);
  timer.unref();
}

// A virtual screen of 1920 x 1080 on the first free display from :91 to :99.
export async function startDisplay() {
  for (let n = 91; n <= 99; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const xvfb = child("Xvfb", [`:${n}`, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], process.env);
    try {
      await waitFor("the display", () => existsSync(`/tmp/.X11-unix/X${n}`) || xvfb.proc.exitCode !== null, 5000);
    } catch {}
    if (xvfb.proc.exitCode === null && existsSync(`/tmp/.X11-unix/X${n}`)) {
      return { name: `:${n}`, stop: async () => { xvfb.kill(); await within(10000, "Xvfb to end", xvfb.exited).catch(() => xvfb.kill("SIGKILL")); } };
    }
    xvfb.kill();
  }
  throw new Error("no free display among :91 to :99");
}

// Starts an executable on the display with an empty data folder of its own. `env` adds to the
// environment, or removes a variable given as null.
export async function startProgram(display, { exe, automation = true, dataHome, env: extra = {} } = {}) {
  const home = dataHome ?? mkdtempSync(join(tmpdir(), "qm-data-"));
  const inspectorPort = await freePort();
  // No session bus on a bare X server: without NO_AT_BRIDGE GTK waits seconds for the accessibility bus.
  const env = { ...process.env, NO_AT_BRIDGE: "1", DISPLAY: display.name, XDG_DATA_HOME: home, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`, ...extra };
  for (const [name, value] of Object.entries(extra)) if (value === null) delete env[name];
  const startedAt = Date.now();
  const program = child(exe, automation ? ["--automation"] : [], env);
  return { ...program, dataHome: home, inspectorPort, startedAt, removeData: () => rmSync(home, { recursive: true, force: true }) };
}

// A WebDriver session on the window "main" of a running program. Every step is bounded, and ends
// early with what the program printed when the program is gone.
export async function attachDriver(program, browserName = "quenloria-macros") {
  const port = await freePort();
  const driverProc = child("WebKitWebDriver", [`--port=${port}`], process.env);
  const stop = async () => { driverProc.kill(); await within(5000, "WebKitWebDriver to end", driverProc.exited).catch(() => driverProc.kill("SIGKILL")); };
  try {
    await waitFor("WebKitWebDriver", async () => {
      if (driverProc.proc.exitCode !== null) throw new Error(`WebKitWebDriver ended\n${printed(driverProc)}`);
      try { return (await fetch(`http://127.0.0.1:${port}/status`, { signal: AbortSignal.timeout(2000) })).ok; } catch { return false; }
    });
    const end = Date.now() + 20000;
    for (;;) {
      try {
        // WebKitWebDriver waits for a browser that never comes when the program is gone.
        const driver = await within(Math.max(end - Date.now(), 1), "the WebDriver session",
          new Builder()
            .usingServer(`http://127.0.0.1:${port}`)
            .withCapabilities({ browserName, "webkitgtk:browserOptions": { targetAddress: `127.0.0.1:${program.inspectorPort}` } })
            .build(),
          program);
        return { driver, stop };
      } catch (e) {
        if (program.proc.exitCode !== null || program.proc.signalCode !== null || Date.now() > end) throw e;
        await sleep(200);
      }
    }
  } catch (e) {
    await stop();
    throw e;
  }
}

// A page call from the window "main": the answer's JSON text, or { error } with the rejection.
// Ends what a suite started, each part only if it was started, none of it waited for without bound.
export async function stopAll({ session, program, display }) {
  await session?.stop();
  if (program) {
    program.kill();
    await within(5000, "the program to end", program.exited).catch(() => program.kill("SIGKILL"));
    program.removeData();
  }
  await display?.stop();
}

export function invoke(driver, cmd, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__QM_SHELL__.invoke(arguments[0], arguments[1]).then((answer) => done({ answer }), (error) => done({ error }));`,
    cmd, JSON.stringify(args));
}

// X windows of a process by title: id, position and size (xdotool sees what the window system sees).
export function xWindows(display, title) {
  const env = { ...process.env, DISPLAY: display.name };
  let ids = [];
  try {
    ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { env, timeout: 10000 }).toString().trim().split("\n").filter(Boolean);
  } catch { return []; }
  // GTK keeps a mapped 1 x 1 window outside the screen for drag and drop once a drag has been
  // made, under the program's title: it is no window a user sees. A window that is gone by the time
  // it is measured (such a window, unmapped meanwhile) is left out too.
  return ids.map((id) => {
    let g;
    try {
      g = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { env, timeout: 10000, stdio: ["ignore", "pipe", "pipe"] }).toString();
    } catch (error) {
      if (/BadWindow/.test(String(error.stderr ?? error.message))) return null;
      throw error;
    }
    const v = Object.fromEntries(g.trim().split("\n").map((l) => l.split("=")));
    return { id, x: +v.X, y: +v.Y, width: +v.WIDTH, height: +v.HEIGHT };
  }).filter((w) => w && w.x + w.width > 0 && w.y + w.height > 0);
}

export function xdotool(display, ...args) {
  return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display.name }, timeout: 10000 }).toString().trim();
}

// The whole screen, or the part `area` ({ x, y, width, height }) covers, as a PNG file.
export function screenshot(display, file, area) {
  const part = area ? [area.x, area.y, area.width, area.height].map(String) : [];
  execFileSync(join(buildDir, "tests/program/qm-screenshot"), [file, ...part], { env: { ...process.env, DISPLAY: display.name }, timeout: 10000 });
  return file;
}

// The small X client of the fixtures: held keys, the synthetic keyboard's repeat, xkill.
export function xClient(display, ...args) {
  return execFileSync(join(buildDir, "tests/program/qm-x-client"), args, { env: { ...process.env, DISPLAY: display.name }, timeout: 10000 }).toString().trim();
}

// A window that has the focus and records the keys and buttons it receives, one per line.
export async function startRecorder(display) {
  const recorder = child(join(buildDir, "tests/program/qm-x-client"), ["record"], { ...process.env, DISPLAY: display.name });
  await waitFor("the recording window", () => recorder.out.stdout.startsWith("ready\n"), 10000);
  return {
    events: () => recorder.out.stdout.split("\n").slice(1).filter(Boolean),
    clear: () => { recorder.out.stdout = "ready\n"; },
    stop: async () => { recorder.kill(); await within(5000, "the recorder to end", recorder.exited).catch(() => recorder.kill("SIGKILL")); },
  };
}

// Every window mapped on the display from now on, as [{ window, pid }] (pid null where the window
// names none).
export async function watchMaps(display) {
  const watcher = child(join(buildDir, "tests/program/qm-x-client"), ["maps"], { ...process.env, DISPLAY: display.name });
  await waitFor("the map watcher", () => watcher.out.stdout.startsWith("ready\n"), 10000);
  return {
    maps: () => watcher.out.stdout.split("\n").slice(1).filter(Boolean).map((line) => {
      const [, window, pid] = /^map (\S+) pid=(\S+)$/.exec(line) ?? [];
      return { window, pid: pid === "-" ? null : Number(pid) };
    }),
    stop: async () => { watcher.kill(); await within(5000, "the map watcher to end", watcher.exited).catch(() => watcher.kill("SIGKILL")); },
  };
}

// How long a plain start of `exe` takes here and now, in ms: the dynamic linker loads it and its
// libraries and ends it before any of its code runs.
export function plainStartMs(exe) {
  const start = process.hrtime.bigint();
  execFileSync(exe, [], { env: { ...process.env, LD_TRACE_LOADED_OBJECTS: "1" }, stdio: "ignore", timeout: 10000 });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Proportional set size of a process and all its descendants, in kB.
export function treePss(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = +stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1];
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(+entry);
    } catch {}
  }
  let total = 0;
  const processes = [];
  const visit = (p) => {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      const pss = +/^Pss:\s+(\d+)/m.exec(rollup)[1];
      const name = readFileSync(`/proc/${p}/comm`, "utf8").trim();
      processes.push({ pid: p, name, pss });
      total += pss;
    } catch {}
    for (const c of children.get(p) ?? []) visit(c);
  };
  visit(pid);
  return { total, processes };
}

// node:test's `test`, bounded in time, whose failures also say what the program printed.
export function boundedTest(getProgram, timeoutMs = 60000) {
  return (name, fn) => test(name, { timeout: timeoutMs }, async (t) => {
    try {
      await fn(t);
    } catch (e) {
      const program = getProgram();
      if (program && e instanceof Error) e.message += `\n--- the program ---\n${printed(program)}`;
      throw e;
    }
  });
}
