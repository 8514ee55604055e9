// Starts what an end-to-end test needs and ends each of it by its own process id: a virtual X
// display, the program under test with WebDriver automation on, and WebKitWebDriver attached to it.
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Builder } from "selenium-webdriver";

export const root = new URL("../..", import.meta.url).pathname;
export const buildDir = process.env.QM_BUILD_DIR ?? join(root, "build/default");
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, check, timeoutMs = 10000, everyMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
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

// One child process: its output, and a promise of its exit code.
function child(command, args, env) {
  const proc = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  const out = { stdout: "", stderr: "" };
  proc.stdout.on("data", (d) => (out.stdout += d));
  proc.stderr.on("data", (d) => (out.stderr += d));
  const exited = new Promise((resolve) => proc.on("exit", (code, signal) => resolve(code ?? signal)));
  return { proc, out, exited, pid: proc.pid, kill: () => proc.exitCode === null && proc.kill("SIGTERM") };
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
      return { name: `:${n}`, stop: async () => { xvfb.kill(); await xvfb.exited; } };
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

// A WebDriver session on the window "main" of a running program.
export async function attachDriver(program, browserName = "quenloria-macros") {
  const port = await freePort();
  const driverProc = child("WebKitWebDriver", [`--port=${port}`], process.env);
  await waitFor("WebKitWebDriver", async () => {
    try { return (await fetch(`http://127.0.0.1:${port}/status`)).ok; } catch { return false; }
  });
  let driver;
  await waitFor("the WebDriver session", async () => {
    try {
      driver = await new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({ browserName, "webkitgtk:browserOptions": { targetAddress: `127.0.0.1:${program.inspectorPort}` } })
        .build();
      return true;
    } catch (e) {
      if (program.proc.exitCode !== null) throw new Error(`the program ended: ${program.out.stderr}`);
      return false;
    }
  }, 15000, 200);
  return { driver, stop: async () => { driverProc.kill(); await driverProc.exited; } };
}

// A page call from the window "main": the answer's JSON text, or { error } with the rejection.
// Ends what a suite started, each part only if it was started.
export async function stopAll({ session, program, display }) {
  await session?.stop();
  program?.kill();
  await program?.exited;
  program?.removeData();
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
    ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { env }).toString().trim().split("\n").filter(Boolean);
  } catch { return []; }
  return ids.map((id) => {
    const g = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { env }).toString();
    const v = Object.fromEntries(g.trim().split("\n").map((l) => l.split("=")));
    return { id, x: +v.X, y: +v.Y, width: +v.WIDTH, height: +v.HEIGHT };
  });
}

export function xdotool(display, ...args) {
  return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display.name } }).toString().trim();
}

export function screenshot(display, file) {
  execFileSync(join(buildDir, "tests/program/qm-screenshot"), [file], { env: { ...process.env, DISPLAY: display.name } });
  return file;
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
