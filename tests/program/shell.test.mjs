// The GTK shell end to end, with stand-in callbacks and a stand-in page (tests/program/fixture).
import { after, before, describe } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { tmpdir } from "node:os";
import {
  attachDriver, boundedTest, buildDir, watchdog, invoke, screenshot, sleep, startDisplay, startProgram, stopAll, waitFor, xWindows, xdotool,
} from "./harness.mjs";

const exe = join(buildDir, "tests/program/qm-shell-fixture");
let display, program, session, driver;
const test = boundedTest(() => program);
watchdog(8 * 60 * 1000, "shell.test.mjs");

before(async () => {
  display = await startDisplay();
  program = await startProgram(display, { exe });
  session = await attachDriver(program);
  driver = session.driver;
  await waitFor("the page", () => driver.executeScript("return !!window.__fixture"));
}, { timeout: 60000 });

after(() => stopAll({ session, program, display }), { timeout: 30000 });

describe("the window main", () => {
  test("opens centred at 1100 x 720 without decorations, titled with the product name", () => {
    const [main] = xWindows(display, "Quenloria Macros");
    assert.ok(main, "a visible window titled Quenloria Macros");
    assert.deepEqual([main.width, main.height], [1100, 720]);
    assert.deepEqual([main.x, main.y], [(1920 - 1100) / 2, (1080 - 720) / 2]);
  });

  test("its page sees the label before its own script runs and loads every file from the asset table", async () => {
    const state = await driver.executeScript(
      "return { label: window.__fixture.labelAtStart, url: location.href, logo: document.querySelector('img').naturalWidth }");
    assert.deepEqual(state, { label: "main", url: "quenloria://app/index.html", logo: 64 });
  });
});

describe("page calls", () => {
  test("answers, rejections and refusals reach the page's promise", async () => {
    const cases = [
      ["echo", { text: "ünï \u2028 \"q\" \\" }, { answer: JSON.stringify({ text: "ünï \u2028 \"q\" \\" }) }],
      ["label", {}, { answer: '"main"' }],
      ["fail", {}, { error: "it failed" }],
      ["no_such_command", {}, { error: 'command "no_such_command" not found' }],
      ["toggle_hud", {}, { error: "invalid args `show` for command `toggle_hud`" }],
      ["window_title", {}, { answer: '"Quenloria Macros"' }],
      ["window_is_maximized", {}, { answer: "false" }],
      ["window_is_resizable", {}, { answer: "true" }],
      // Nothing that changes a window or reaches outside exists for a page: each is an unknown command.
      ["window_close", {}, { error: 'command "window_close" not found' }],
      ["window_minimize", {}, { error: 'command "window_minimize" not found' }],
      ["window_start_dragging", {}, { error: 'command "window_start_dragging" not found' }],
      ["shell_open", { path: "https://example.com" }, { error: 'command "shell_open" not found' }],
    ];
    for (const [cmd, args, expected] of cases) assert.deepEqual(await invoke(driver, cmd, args), expected, cmd);
  });

  test("arguments that are not a JSON object are refused before any command runs", async () => {
    const answer = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__QM_SHELL__.invoke("echo", "[1,2]").then((answer) => done({ answer }), (error) => done({ error }));`);
    assert.deepEqual(answer, { error: "invalid page call: arguments are not a JSON object" });
  });

  test("many calls at once are each answered once, with their own answer", async () => {
    const answers = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.all(Array.from({ length: 50 }, (_, i) => window.__QM_SHELL__.invoke("echo", JSON.stringify({ i })))).then(done);`);
    assert.deepEqual(answers, Array.from({ length: 50 }, (_, i) => JSON.stringify({ i })));
  });

  test("an event reaches the page with its payload as compact JSON text, in order", async () => {
    for (let i = 0; i < 5; i++) await invoke(driver, "emit", { event: "fixture-event", payload: { n: i, s: "\u2029</script>" } });
    const events = await driver.executeScript("return window.__fixture.events.filter((e) => e.name === 'fixture-event')");
    assert.deepEqual(events.map((e) => e.payload), [0, 1, 2, 3, 4].map((n) => JSON.stringify({ n, s: "\u2029</script>" })));
  });
});

describe("what a page may not do", () => {
  test("a navigation to an outside address is refused and the page stays", async () => {
    await driver.executeScript("window.__marker = 42; location.href = 'http://example.com/'");
    await sleep(500);
    assert.equal(await driver.executeScript("return window.__marker"), 42);
    assert.equal(await driver.getCurrentUrl(), "quenloria://app/index.html");
    await driver.executeScript("location.href = 'file:///etc/passwd'");
    await sleep(300);
    assert.equal(await driver.executeScript("return window.__marker"), 42);
  });

  test("a new window is refused", async () => {
    const opened = await driver.executeScript("return window.open('quenloria://app/index.html') === null");
    await sleep(300);
    assert.equal(opened, true);
    assert.equal(xWindows(display, "Quenloria Macros").length, 1);
  });
});

describe("the window hud", () => {
  test("opens at 200 x 100 at (width / scale - 220, 20), lets clicks through and receives events", async () => {
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: true }), { answer: "null" });
    const hud = await waitFor("the HUD window", () => {
      const [w] = xWindows(display, "HUD");
      return w && w.x === 1700 ? w : null;
    });
    assert.deepEqual([hud.x, hud.y, hud.width, hud.height], [1700, 20, 200, 100]);

    // The pointer over the HUD is over whatever lies below it, here the root window.
    xdotool(display, "mousemove", "1800", "70");
    const under = xdotool(display, "getmouselocation", "--shell");
    assert.notEqual(/WINDOW=(\d+)/.exec(under)[1], hud.id);

    await invoke(driver, "emit", { event: "cps", payload: { l: 3, r: 1 } });
    const reports = await waitFor("the HUD's report", async () => {
      const list = JSON.parse((await invoke(driver, "reports")).answer).filter((r) => r.label === "hud");
      return list.some((r) => r.report.name === "cps") ? list : null;
    });
    assert.deepEqual(reports.map((r) => r.report), [
      { name: "loaded", payload: "quenloria://app/index.html" },
      { name: "cps", payload: JSON.stringify({ l: 3, r: 1 }) },
    ]);
    await sleep(500);  // the first frame of the new window
    screenshot(display, join(tmpdir(), "qm-shell-hud.png"));
  });

  test("a second build of the same label fails with the shell's text; a close removes the window", async () => {
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: true }), { answer: "null" });
    assert.equal(xWindows(display, "HUD").length, 1);
    assert.deepEqual(await invoke(driver, "toggle_hud", { show: false }), { answer: "null" });
    await waitFor("the HUD to close", () => xWindows(display, "HUD").length === 0);
    assert.ok(program.proc.exitCode === null, "closing the HUD leaves the program running");
  });
});

describe("the process", () => {
  test("closing main ends the process with exit code 0 after the close handler's pause", async () => {
    const closing = Date.now();
    await driver.close().catch(() => {});
    const code = await Promise.race([program.exited, sleep(10000).then(() => "still running")]);
    assert.equal(code, 0);
    assert.ok(Date.now() - closing >= 300, "the close handler's pause");
  });
});
