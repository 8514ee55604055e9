// The real program end to end: its page, its commands and its engine, in the real windows, driven
// through the page's own controls where a user would use them.
// scripts/test-program.sh runs this suite once the program and the built page are in the build.
import { after, before, describe } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync, statSync, existsSync, mkdirSync, rmdirSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { By } from "selenium-webdriver";
import {
  attachDriver, boundedTest, buildDir, watchdog, invoke, plainStartMs, printed, screenshot, sleep, startDisplay, startProgram, stopAll,
  waitFor, watchMaps, xClient, xWindows, xdotool,
} from "./harness.mjs";

const exe = join(buildDir, "src/app/quenloria-macros");
let display, program, session, driver, dataFolder, mainHandle;
const test = boundedTest(() => program);
watchdog(8 * 60 * 1000, "program.test.mjs");

const click = (testId) => driver.findElement(By.css(`[data-testid="${testId}"]`)).click();
const shot = (name) => screenshot(display, join(tmpdir(), `qm-program-${name}.png`));

// The file once it holds what is expected; the time it was last written, in ms since the epoch.
async function fileWhen(file, expected) {
  await waitFor(`${file} to hold ${JSON.stringify(expected)}`,
    () => existsSync(file) && readFileSync(file, "utf8") === expected, 5000);
  return statSync(file).mtimeMs;
}

before(async () => {
  display = await startDisplay();
  program = await startProgram(display, { exe });
  dataFolder = join(program.dataHome, "com.quenloria.macros");
  session = await attachDriver(program);
  driver = session.driver;
  mainHandle = await driver.getWindowHandle();
  await waitFor("the main page", () => driver.executeScript(
    "return document.readyState === 'complete' && !!document.querySelector('[data-testid=library]')"));
}, { timeout: 60000 });

after(() => stopAll({ session, program, display }), { timeout: 30000 });

describe("start with an empty data folder", () => {
  test("the main page loads from the program's own address and load_state answers with nothing stored", async () => {
    shot("main");
    assert.equal(await driver.getCurrentUrl(), "quenloria://app/index.html");
    assert.equal(await driver.getTitle(), "Quenloria Macros");
    assert.deepEqual(await invoke(driver, "load_state"), { answer: '{"macros":[],"settings":{"snapTap":false}}' });
    assert.deepEqual(await driver.findElement(By.css('[data-testid="placeholder"]')).isDisplayed(), true);
  });
});

describe("the page's controls write the data folder", () => {
  test("the '+' button and '+ Insert Delay' save macros.json 300 ms after the last change, byte for byte", async () => {
    const clickedAt = Date.now();
    await click("add-macro");
    assert.equal(await driver.executeScript(
      "return document.querySelectorAll('[data-testid=macro-row][data-selected=true]').length"), 1, "the new macro is selected");
    const file = join(dataFolder, "macros.json");
    await waitFor("macros.json", () => existsSync(file), 5000);
    // The page makes the id; everything else is known.
    const { id } = JSON.parse(readFileSync(file, "utf8"))[0];
    const expected = (actions) => JSON.stringify([{ id, name: "Новый макрос", trigger: null, mode: "hold", actions }], null, 2);
    const writtenAt = await fileWhen(file, expected([]));
    // File times are coarse (a clock tick); the page waits out 300 ms before it saves.
    assert.ok(writtenAt >= clickedAt + 300 - 10, `written ${writtenAt - clickedAt} ms after the click`);

    await click("insert-delay");
    await fileWhen(file, expected([{ type: "delay", vk: null, button: null, ms: 20 }]));
    shot("editor");
  });

  test("the snap switch on the features page writes settings.json", async () => {
    await click("gear");
    await waitFor("the features page", () => driver.executeScript("return !!document.querySelector('[data-testid=snap-switch]')"));
    await click("snap-switch");
    await fileWhen(join(dataFolder, "settings.json"), '{\n  "snapTap": true\n}');
    shot("features");
    await click("snap-switch");
    await fileWhen(join(dataFolder, "settings.json"), '{\n  "snapTap": false\n}');
    assert.deepEqual(readdirSync(dataFolder).sort(), ["macros.json", "settings.json"], "no temporary file stays");
    assert.deepEqual(readdirSync(program.dataHome), ["com.quenloria.macros"], "the web views store nothing of their own");
  });
});

describe("an open overlay keeps the keyboard", () => {
  // Clicks and keys through the X server, as a user's reach the web view.
  async function clickOn(selector) {
    const [window] = xWindows(display, "Quenloria Macros");
    const [x, y] = await driver.executeScript(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`, selector);
    xdotool(display, "mousemove", String(window.x + x), String(window.y + y));
    xdotool(display, "click", "1");
  }
  const focused = () => driver.executeScript("const e = document.activeElement; return e.dataset.testid || e.tagName");
  const focusOn = async (testId) => {
    await clickOn(`[data-testid="${testId}"]`);
    await waitFor(`${testId} to have the focus`, async () => (await focused()) === testId);
  };
  const fieldValue = (testId) => driver.executeScript(`return document.querySelector('[data-testid="${testId}"]').value`);
  const savedMacro = () => JSON.parse(readFileSync(join(dataFolder, "macros.json"), "utf8"))[0];
  // The main window's pixels, at the size it has now.
  const windowShot = (name) => {
    const [window] = xWindows(display, "Quenloria Macros");
    return screenshot(display, join(tmpdir(), `qm-program-${name}-${window.width}x${window.height}.png`), window);
  };
  async function resizeWindow(width, height) {
    const [window] = xWindows(display, "Quenloria Macros");
    xdotool(display, "windowsize", window.id, String(width), String(height));
    await waitFor(`the page at ${width} x ${height}`,
      async () => JSON.stringify(await driver.executeScript("return [innerWidth, innerHeight]")) === JSON.stringify([width, height]));
  }

  test("'abc' typed into the trigger capture opened from the name field: the trigger is A, the name as it was", async () => {
    await driver.findElement(By.css('[data-nav="MACROS"]')).click();
    await click("macro-row");
    await waitFor("the editor", () => driver.executeScript("return !!document.querySelector('[data-testid=name-field]')"));
    const name = await fieldValue("name-field");
    await focusOn("name-field");
    await clickOn('[data-testid="trigger-button"]');
    await waitFor("the capture to have the focus", async () => (await focused()) === "trigger-overlay");
    await sleep(300);  // the layer's blur settles
    windowShot("trigger-overlay");
    xdotool(display, "type", "abc");
    await waitFor("the capture to close", () => driver.executeScript("return !document.querySelector('[data-testid=trigger-overlay]')"));
    await sleep(300);
    assert.equal(await driver.findElement(By.css('[data-testid="trigger-button"]')).getText(), "A");
    assert.equal(await fieldValue("name-field"), name);
    assert.equal(await focused(), "BODY");
    await waitFor("macros.json with the trigger", () => savedMacro().trigger?.code === 65, 5000);
    assert.equal(savedMacro().name, name);
  });

  test("'12' typed into the keystroke overlay opened from a delay field records 1; the delay stays 20 ms", async () => {
    await focusOn("delay-field");
    await clickOn('[data-testid="add-keystroke"]');
    await waitFor("the overlay to have the focus", async () => (await focused()) === "keystroke-overlay");
    xdotool(display, "type", "12");
    await waitFor("the overlay to close", () => driver.executeScript("return !document.querySelector('[data-testid=keystroke-overlay]')"));
    await sleep(300);
    assert.equal(await fieldValue("delay-field"), "20");
    assert.equal(await focused(), "BODY");
    const steps = (m) => m.actions.map((a) => (a.type === "delay" ? `delay ${a.ms}` : `${a.type} ${a.vk}`));
    await waitFor("macros.json with the key", () => savedMacro().actions.length === 3, 5000);
    assert.deepEqual(steps(savedMacro()), ["delay 20", "keyDown 49", "keyUp 49"]);

    // The overlay in the window's smallest size, then back to its own.
    await resizeWindow(960, 640);
    try {
      await focusOn("delay-tool");
      await clickOn('[data-testid="add-keystroke"]');
      await waitFor("the overlay to have the focus", async () => (await focused()) === "keystroke-overlay");
      await sleep(300);
      windowShot("keystroke-overlay");
      xdotool(display, "key", "Escape");
      await waitFor("the overlay to close", () => driver.executeScript("return !document.querySelector('[data-testid=keystroke-overlay]')"));
      assert.equal(await fieldValue("delay-tool"), "20");
    } finally {
      await resizeWindow(1100, 720);
    }
  });

  test("a row drag cancelled with Escape leaves the hover look on the row under the pointer alone", async () => {
    const [window] = xWindows(display, "Quenloria Macros");
    const rows = await driver.executeScript(`return [...document.querySelectorAll('[data-testid=action-row]')].map((r) => {
      const b = r.getBoundingClientRect(); return [Math.round(b.left + 12), Math.round(b.top + b.height / 2)]; })`);
    assert.equal(rows.length, 3);
    await driver.executeScript(`window.__drag = [];
      for (const t of ["dragstart", "dragend"]) addEventListener(t, (e) => __drag.push(t + ":" + e.target.dataset.testid), true);`);
    const at = ([x, y], dy = 0) => xdotool(display, "mousemove", String(window.x + x), String(window.y + y + dy));
    at(rows[0]);
    await sleep(100);
    xdotool(display, "mousedown", "1");
    // The web view starts the drag past a few pixels of movement; the window system's drag takes
    // the pointer from then on.
    for (let dy = 2; dy <= 12; dy += 2) {
      at(rows[0], dy);
      await sleep(50);
    }
    await waitFor("the drag to start", () => driver.executeScript("return __drag.includes('dragstart:action-row')"), 5000);
    for (let i = 1; i <= 8; i++) {
      at([rows[0][0], rows[0][1] + 12 + ((rows[2][1] - rows[0][1] - 12) * i) / 8]);
      await sleep(80);
    }
    await waitFor("row 3 to be the drop target", () => driver.executeScript(
      "return document.querySelectorAll('[data-testid=action-row]')[2].className.includes('border-white ')"), 5000);
    xdotool(display, "key", "Escape");
    await waitFor("the drag to end", () => driver.executeScript("return __drag.includes('dragend:action-row')"), 5000);
    xdotool(display, "mouseup", "1");
    await sleep(300);
    // Which rows show their remove button, as the pointer-over look does, and which the drop target's.
    const looks = () => driver.executeScript(`return [...document.querySelectorAll('[data-testid=action-row]')].map((r) =>
      getComputedStyle(r.querySelector('[data-testid=remove-action]')).opacity + (r.className.includes('border-white ') ? " target" : ""))`);
    const after = await looks();
    assert.deepEqual(after.slice(0, 2), ["0", "0"], "no other row looks hovered");
    assert.ok(!after[2].includes("target"), "no row looks targeted");
    at(rows[2], 3);
    await waitFor("the row under the pointer to look hovered", async () => JSON.stringify(await looks()) === '["0","0","1"]', 5000);
    windowShot("drag-cancelled");
    assert.equal(savedMacro().actions.length, 3, "nothing moved");
  });
});

describe("the frameless window", () => {
  // A point of an element in screen coordinates, and which marked area the page has there.
  async function pointOf(selector, window) {
    const at = await driver.executeScript(`
      const r = document.querySelector(arguments[0]).getBoundingClientRect();
      const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
      const marked = document.elementFromPoint(x, y).closest(".drag-region, .no-drag");
      return { x, y, marked: marked && marked.className.includes("drag-region") ? "drag" : "no-drag" };`, selector);
    return { x: window.x + at.x, y: window.y + at.y, marked: at.marked };
  }
  async function drag(from, dx, dy) {
    await driver.executeScript("window.__pressed = false; addEventListener('mousedown', () => { __pressed = true; }, { capture: true, once: true })");
    xdotool(display, "mousemove", String(from.x), String(from.y));
    xdotool(display, "mousedown", "1");
    // The page's request to move reaches the program before this answer, which comes the same way.
    await waitFor("the press to reach the page", () => driver.executeScript("return __pressed"));
    for (let i = 1; i <= 4; i++) {
      xdotool(display, "mousemove", String(from.x + (dx * i) / 4), String(from.y + (dy * i) / 4));
      await sleep(50);
    }
    xdotool(display, "mouseup", "1");
    await sleep(300);
  }

  test("dragging the header moves the window; a control in the header keeps its click", async () => {
    const [before] = xWindows(display, "Quenloria Macros");
    const header = await pointOf("header", before);
    assert.equal(header.marked, "drag");
    await drag(header, 100, 60);
    const [moved] = xWindows(display, "Quenloria Macros");
    assert.deepEqual([moved.x - before.x, moved.y - before.y], [100, 60]);

    const gear = await pointOf('[data-testid="gear"]', moved);
    assert.equal(gear.marked, "no-drag");
    await drag(gear, 100, 60);
    const [still] = xWindows(display, "Quenloria Macros");
    assert.deepEqual([still.x, still.y], [moved.x, moved.y]);
  });

  test("keyboard and wheel zoom shortcuts reach the page and leave it at its size", async () => {
    const [window] = xWindows(display, "Quenloria Macros");
    xdotool(display, "mousemove", String(window.x + 40), String(window.y + 600));  // the rail, below its items
    xdotool(display, "click", "1");
    await driver.executeScript(`window.__seen = [];
      addEventListener("keydown", (e) => e.ctrlKey && __seen.push(e.key), true);
      addEventListener("wheel", (e) => e.ctrlKey && __seen.push("wheel"), true);`);
    for (const key of ["ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0"]) xdotool(display, "key", key);
    xdotool(display, "keydown", "ctrl");
    for (const button of ["4", "4", "5"]) xdotool(display, "click", button);
    xdotool(display, "keyup", "ctrl");
    await waitFor("the shortcuts to reach the page",
      () => driver.executeScript("return __seen.filter((k) => k === 'wheel').length === 3"));
    assert.deepEqual(await driver.executeScript("return [innerWidth, innerHeight, devicePixelRatio]"), [1100, 720, 1]);
  });
});

describe("mouse side buttons", () => {
  test("back and forward reach the page as buttons 3 and 4, as browsers number them, not as the main button", async () => {
    await driver.executeScript(`window.__buttons = [];
      addEventListener("mousedown", (e) => __buttons.push("down:" + e.button + "/" + e.buttons), true);
      addEventListener("mouseup", (e) => __buttons.push("up:" + e.button), true);`);
    const [window] = xWindows(display, "Quenloria Macros");
    xdotool(display, "mousemove", String(window.x + 700), String(window.y + 400));
    xdotool(display, "click", "8");
    xdotool(display, "click", "9");
    const seen = await waitFor("four button events", () => driver.executeScript("return __buttons.length >= 4 && __buttons"));
    assert.deepEqual(seen, ["down:3/8", "up:3", "down:4/16", "up:4"]);
  });
});

describe("the HUD", () => {
  test("toggle_hud opens the 200 x 100 window at (width / scale - 220, 20): clicks pass through, it shows cps in Inter", async () => {
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: true }), { answer: "null" });
    const hud = await waitFor("the HUD", () => xWindows(display, "HUD").find((w) => w.x === 1700));
    assert.deepEqual([hud.x, hud.y, hud.width, hud.height], [1700, 20, 200, 100]);

    // The pointer over the HUD is over whatever lies below it, here the root window.
    xdotool(display, "mousemove", "1800", "70");
    assert.notEqual(/WINDOW=(\d+)/.exec(xdotool(display, "getmouselocation", "--shell"))[1], hud.id);

    const hudHandle = await waitFor("the HUD's page in the session",
      async () => (await driver.getAllWindowHandles()).find((h) => h !== mainHandle));
    await driver.switchTo().window(hudHandle);
    try {
      await waitFor("the HUD page", () => driver.executeScript("return !!document.querySelector('[data-testid=hud-l]')"));
      assert.equal(await driver.executeScript("return document.documentElement.className"), "hud");
      await driver.executeScript(`
        const shell = window.__QM_SHELL__, page = shell.dispatch;
        window.__cps = [];
        shell.dispatch = (name, payload) => { if (name === "cps") window.__cps.push(payload); return page(name, payload); };`);
      // The meter reports every 50 ms while the HUD is shown.
      const reports = await waitFor("three cps events", () => driver.executeScript("return window.__cps.length >= 3 && window.__cps"));
      for (const report of reports) assert.match(report, /^\{"l":\d+,"r":\d+\}$/);
      // The clicks made in the page before the HUD was shown leave the last second's window, then
      // two clicks through the HUD reach the desktop below it and are counted.
      await waitFor("a quiet second", () => driver.executeScript(`return window.__cps.at(-1) === '{"l":0,"r":0}'`), 5000);
      assert.equal(await driver.findElement(By.css('[data-testid="hud-l"]')).getText(), "LMB: 0");
      xdotool(display, "click", "1");
      xdotool(display, "click", "1");
      await waitFor("the two clicks in the count", () => driver.executeScript(`return window.__cps.at(-1) === '{"l":2,"r":0}'`));
      await waitFor("the quiet second again", () => driver.executeScript(`return window.__cps.at(-1) === '{"l":0,"r":0}'`), 5000);

      // The fonts come from the program's own scheme, fetched in CORS mode as every font is.
      const faces = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        document.fonts.load("700 16px Inter", "LMB: 0").then(
          (faces) => document.fonts.ready.then(() => done({ faces: faces.map((f) => f.status), check: document.fonts.check("700 16px Inter") })),
          (error) => done({ error: String(error) }));`);
      assert.deepEqual(faces, { faces: ["loaded"], check: true });
      const latin700 = await driver.executeScript(`return [...document.fonts]
        .filter((f) => f.family.replace(/"/g, "") === "Inter" && f.weight === "700" && f.unicodeRange.toUpperCase().startsWith("U+0-FF,"))
        .map((f) => f.status)`);
      assert.deepEqual(latin700, ["loaded"]);
      assert.match(await driver.executeScript(
        "return getComputedStyle(document.querySelector('[data-testid=hud-l]')).fontFamily"), /^Inter,/);
    } finally {
      await driver.switchTo().window(mainHandle);
    }
    await sleep(300);  // the face swapped in
    screenshot(display, join(tmpdir(), "qm-program-hud.png"));

    assert.deepEqual(await invoke(driver, "toggle_hud", { show: false }), { answer: "null" });
    await waitFor("the HUD to close", () => xWindows(display, "HUD").length === 0);
    assert.equal(program.proc.exitCode, null, "closing the HUD leaves the program running");
  });
});

describe("the HUD's frames", () => {
  // The window is see-through and its page paints only the two lines: each new frame must replace
  // the last, not be drawn over it. Without a compositor the screen shows the window's pixels as
  // they are, so a trace left in them stays in view.
  test("numbers shown in between leave no trace once the same numbers are shown again", async () => {
    const place = { x: 1700, y: 20, width: 200, height: 100 };
    const under = readFileSync(screenshot(display, join(tmpdir(), "qm-program-hud-under.png"), place));
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: true }), { answer: "null" });
    const hud = await waitFor("the HUD", () => xWindows(display, "HUD").find((w) => w.x === 1700));
    assert.deepEqual(hud, { ...place, id: hud.id });
    const hudHandle = await waitFor("the HUD's page in the session",
      async () => (await driver.getAllWindowHandles()).find((h) => h !== mainHandle));
    await driver.switchTo().window(hudHandle);
    try {
      await waitFor("the HUD page", () => driver.executeScript("return !!document.querySelector('[data-testid=hud-l]')"));
      // Every frame compared is drawn in Inter, not in a face shown while Inter loads.
      await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        document.fonts.load("700 24px Inter", "LMB: 0").then(() => document.fonts.ready).then(() => done(), () => done());`);
      // The meter's own reports are held back, so that only the numbers below are shown.
      await driver.executeScript(`
        const shell = window.__QM_SHELL__, page = shell.dispatch;
        shell.dispatch = (name, payload) => (name === "cps" ? undefined : page(name, payload));
        window.__show = (l, r) => page("cps", JSON.stringify({ l, r }));`);
      let n = 0;
      // The HUD's pixels once `check` holds for them: frames reach the screen after the page's
      // change, later on a loaded machine. The last screenshot is kept in the file for a look.
      const frame = async (l, r, what, check) => {
        await driver.executeScript("window.__show(arguments[0], arguments[1])", l, r);
        const file = join(tmpdir(), `qm-program-hud-frame-${++n}.png`);
        let pixels;
        await waitFor(what, () => check((pixels = readFileSync(screenshot(display, file, hud)))), 5000, 100)
          .catch((e) => { throw new Error(`${e.message} (see ${file})`); });
        return pixels;
      };
      let previous = under;
      const quiet = await frame(0, 0, "the first frame, drawn and steady", (p) => {
        const steady = !p.equals(under) && p.equals(previous);
        previous = p;
        return steady;
      });
      const shown = await frame(16, 3, "LMB: 16 and RMB: 3 in the window", (p) => !p.equals(quiet));
      await frame(10, 12, "LMB: 10 and RMB: 12 in the window", (p) => !p.equals(shown) && !p.equals(quiet));
      await frame(7, 1, "LMB: 7 and RMB: 1 in the window", (p) => !p.equals(quiet));
      await frame(0, 0, "LMB: 0 and RMB: 0 as they were before, without traces of 16, 10, 7, 3, 12 or 1",
        (p) => p.equals(quiet));
    } finally {
      await driver.switchTo().window(mainHandle);
      await invoke(driver, "toggle_hud", { show: false });
      await waitFor("the HUD to close", () => xWindows(display, "HUD").length === 0);
    }
  });
});

describe("a store that does not reach the disk", () => {
  // The tests run as root, for whom no permission bars a write: a folder in the place of the
  // temporary file makes the write fail as a read-only folder does for a user.
  const noticeText = () => driver.executeScript("const n = document.querySelector('[data-testid=save-error]'); return n ? n.innerText : null");

  test("a failed save of the macros is shown with its reason; the retry after the fix stores the whole list", async () => {
    await driver.findElement(By.css('[data-nav="MACROS"]')).click();
    const file = join(dataFolder, "macros.json");
    const before = readFileSync(file, "utf8");
    mkdirSync(join(dataFolder, "macros.tmp"));
    await click("add-macro");
    const text = await waitFor("the save notice", noticeText, 5000);
    assert.match(text, /Не удалось сохранить макросы: could not save macros\.json: is a directory \(creating macros\.tmp\)\./);
    assert.equal(readFileSync(file, "utf8"), before, "the stored list is left as it was");
    shot("save-error");
    rmdirSync(join(dataFolder, "macros.tmp"));
    await click("save-retry");
    await waitFor("the notice to go", async () => (await noticeText()) === null, 5000);
    const stored = JSON.parse(readFileSync(file, "utf8"));
    assert.equal(stored.length, 2, "both macros are stored");
    assert.deepEqual(readdirSync(dataFolder).sort(), ["macros.json", "settings.json"]);
  });

  test("a failed save of the snap switch shows in the same notice and the switch keeps the user's value", async () => {
    await click("gear");
    await waitFor("the features page", () => driver.executeScript("return !!document.querySelector('[data-testid=snap-switch]')"));
    mkdirSync(join(dataFolder, "settings.tmp"));
    await click("snap-switch");
    const text = await waitFor("the save notice", noticeText, 5000);
    assert.match(text, /Не удалось сохранить настройки: could not save settings\.json: is a directory \(creating settings\.tmp\)\./);
    assert.equal(await driver.executeScript("return document.querySelector('[data-testid=snap-switch] [role=switch]').getAttribute('aria-checked')"), "true");
    shot("settings-save-error");
    rmdirSync(join(dataFolder, "settings.tmp"));
    await click("save-retry");
    await fileWhen(join(dataFolder, "settings.json"), '{\n  "snapTap": true\n}');
    await waitFor("the notice to go", async () => (await noticeText()) === null, 5000);
    await click("snap-switch");
    await fileWhen(join(dataFolder, "settings.json"), '{\n  "snapTap": false\n}');
  });
});

describe("script dialogs", () => {
  test("export's message box is titled with the product's name and lets the page go on once answered", async () => {
    await driver.executeScript("window.__answered = false; setTimeout(() => { alert('Макросы скопированы в буфер обмена!'); window.__answered = true; }, 0)");
    const dialog = await waitFor("the message box", () => xWindows(display, "Quenloria Macros").find((w) => w.width < 1100));
    shot("alert");
    assert.deepEqual(xWindows(display, "JavaScript.*"), [], "no window is titled 'JavaScript - ...'");
    xdotool(display, "windowfocus", "--sync", dialog.id);
    xdotool(display, "key", "Return");
    await waitFor("the message box to close", () => xWindows(display, "Quenloria Macros").length === 1);
    await waitFor("the page to go on", () => driver.executeScript("return window.__answered"));
  });
});

describe("the process", () => {
  test("a navigation to an outside address is refused", async () => {
    await driver.executeScript("window.__marker = 1; location.href = 'https://example.com/'");
    await sleep(500);
    assert.equal(await driver.executeScript("return window.__marker"), 1);
    assert.equal(await driver.getCurrentUrl(), "quenloria://app/index.html");
  });

  test("a second start, with the display written any way, ends at once with exit code 0 and maps no window", async () => {
    const watcher = await watchMaps(display);
    try {
      // A second start stops before any window, web process or engine thread exists, so it ends
      // within a small multiple of what merely loading the executable costs on this machine.
      const bound = Math.max(1000, 5 * plainStartMs(exe));
      for (const name of [display.name, `${display.name}.0`, `unix${display.name}`, `localhost${display.name}.0`]) {
        const second = await startProgram({ name }, { exe, automation: false });
        const code = await Promise.race([second.exited, sleep(15000).then(() => "still running")]);
        const took = Date.now() - second.startedAt;
        second.kill();
        second.removeData();
        assert.equal(code, 0, `DISPLAY=${name}: ${printed(second)}`);
        assert.ok(took <= bound, `DISPLAY=${name}: the second start took ${took} ms, more than ${Math.round(bound)} ms`);
      }
      await sleep(300);  // a map the server had yet to report
      const foreign = watcher.maps().filter((m) => m.pid !== program.pid);
      assert.deepEqual(foreign, [], "no window but the first instance's was mapped");
    } finally {
      await watcher.stop();
    }
    assert.equal(program.proc.exitCode, null);
    assert.equal(xWindows(display, "Quenloria Macros").length, 1);
  });

  test("closing main while the HUD is open ends the process with exit code 0 after about 300 ms", async () => {
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: true }), { answer: "null" });
    await waitFor("the HUD", () => xWindows(display, "HUD").length === 1);
    const closing = Date.now();
    await driver.close().catch(() => {});
    const code = await Promise.race([program.exited, sleep(10000).then(() => "still running")]);
    assert.equal(code, 0);
    assert.ok(Date.now() - closing >= 300);
    assert.equal(xWindows(display, "HUD").length + xWindows(display, "Quenloria Macros").length, 0);
    assert.equal(xClient(display, "repeat"), "on", "the synthetic keyboard repeats again once the program has ended");
  });
});
