// The real program end to end: its page, its commands and its engine, in the real windows.
// scripts/test-program.sh runs this suite once the program and the built page are in the build.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import {
  attachDriver, buildDir, invoke, screenshot, sleep, startDisplay, startProgram, waitFor, xWindows,
} from "./harness.mjs";

const exe = join(buildDir, "src/app/quenloria-macros");
let display, program, session, driver, dataFolder;

before(async () => {
  display = await startDisplay();
  program = await startProgram(display, { exe });
  dataFolder = join(program.dataHome, "com.quenloria.macros");
  session = await attachDriver(program);
  driver = session.driver;
  await waitFor("the main page", () => driver.executeScript("return document.readyState === 'complete' && !!document.getElementById('root')?.childElementCount"));
});

after(async () => {
  await session?.stop();
  program?.kill();
  await program?.exited;
  program?.removeData();
  await display?.stop();
});

describe("start with an empty data folder", () => {
  test("the main page loads and load_state answers with no macros and the default settings", async () => {
    screenshot(display, join(tmpdir(), "qm-program-main.png"));
    const { answer } = await invoke(driver, "load_state");
    assert.deepEqual(JSON.parse(answer), { macros: [], settings: { snapTap: false } });
  });
});

describe("storage", () => {
  test("save_macros writes macros.json in the pretty layout that load_state reads back", async () => {
    const macros = [{ id: "m1", name: "Ünï \"q\"", trigger: { kind: "key", code: 112 }, mode: "toggle",
      actions: [{ type: "keyDown", vk: 65 }, { type: "delay", ms: 50 }, { type: "keyUp", vk: 65 }] }];
    assert.deepEqual(await invoke(driver, "save_macros", { macros }), { answer: "null" });
    const file = join(dataFolder, "macros.json");
    await waitFor("macros.json", () => existsSync(file));
    const stored = JSON.parse((await invoke(driver, "load_state")).answer).macros;
    assert.equal(readFileSync(file, "utf8"), JSON.stringify(stored, null, 2));
    assert.equal(stored[0].name, "Ünï \"q\"");
  });

  test("set_snap_tap writes settings.json", async () => {
    assert.deepEqual(await invoke(driver, "set_snap_tap", { on: true }), { answer: "null" });
    assert.equal(readFileSync(join(dataFolder, "settings.json"), "utf8"), '{\n  "snapTap": true\n}');
  });
});

describe("the HUD", () => {
  test("toggle_hud opens the 200 x 100 window at (width / scale - 220, 20)", async () => {
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: true }), { answer: "null" });
    const hud = await waitFor("the HUD", () => xWindows(display, "HUD").find((w) => w.x === 1700));
    assert.deepEqual([hud.x, hud.y, hud.width, hud.height], [1700, 20, 200, 100]);
    await sleep(500);
    screenshot(display, join(tmpdir(), "qm-program-hud.png"));
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: false }), { answer: "null" });
    await waitFor("the HUD to close", () => xWindows(display, "HUD").length === 0);
  });
});

describe("the process", () => {
  test("a navigation to an outside address is refused", async () => {
    await driver.executeScript("window.__marker = 1; location.href = 'https://example.com/'");
    await sleep(500);
    assert.equal(await driver.executeScript("return window.__marker"), 1);
  });

  test("a second start ends with exit code 0 and the first keeps running", async () => {
    const second = await startProgram(display, { exe, automation: false });
    const code = await Promise.race([second.exited, sleep(15000).then(() => "still running")]);
    second.kill();
    second.removeData();
    assert.equal(code, 0);
    assert.equal(program.proc.exitCode, null);
  });

  test("closing main ends the process with exit code 0 after about 300 ms", async () => {
    const closing = Date.now();
    await driver.close().catch(() => {});
    const code = await Promise.race([program.exited, sleep(10000).then(() => "still running")]);
    assert.equal(code, 0);
    assert.ok(Date.now() - closing >= 300);
  });
});
