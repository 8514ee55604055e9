// How the real program ends when asked from outside: every running macro lets go of what it holds
// first, and the synthetic keyboard repeats again afterwards.
import { after, before, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import {
  boundedTest, buildDir, startDisplay, startProgram, startRecorder, sleep, waitFor, watchdog, within, xClient, xWindows, xdotool,
} from "./harness.mjs";

const exe = join(buildDir, "src/app/quenloria-macros");
let display, recorder, program;
const test = boundedTest(() => program, 90000);
watchdog(8 * 60 * 1000, "ending.test.mjs");

const kLeftShift = "50";
// F8 toggles a macro that holds Left Shift down for a long while.
const macros = [{ id: "s", name: "shift", trigger: { kind: "key", code: 0x77 }, mode: "toggle",
  actions: [{ type: "keyDown", vk: 0xA0 }, { type: "delay", ms: 60000 }] }];

// The program with the macro stored, once it plays: F8 in the recording window until Shift is down.
async function programHoldingShift() {
  const home = mkdtempSync(join(tmpdir(), "qm-data-"));
  mkdirSync(join(home, "com.quenloria.macros"));
  writeFileSync(join(home, "com.quenloria.macros", "macros.json"), JSON.stringify(macros));
  program = await startProgram(display, { exe, automation: false, dataHome: home });
  await waitFor("the main window", () => xWindows(display, "Quenloria Macros").length === 1, 30000, 200);
  await waitFor("the macro to hold Shift", async () => {
    if (program.proc.exitCode !== null) throw new Error("the program ended");
    // The main window may have taken the focus; a trigger counts only in another application.
    xdotool(display, "search", "--name", "^qm-recorder$", "windowfocus");
    xdotool(display, "key", "F8");
    return waitFor("Shift", () => xClient(display, "held").split(" ").includes(kLeftShift), 1000).catch(() => false);
  }, 30000, 200);
  assert.equal(xClient(display, "repeat"), "off", "the synthetic keyboard does not repeat while the program runs");
  return program;
}

async function endsReleasing(expectedCode) {
  const code = await within(10000, "the program to end", program.exited);
  assert.equal(code, expectedCode);
  assert.ok(!xClient(display, "held").split(" ").includes(kLeftShift), "Shift is let go");
  assert.equal(xClient(display, "repeat"), "on", "the synthetic keyboard repeats again");
  program.removeData();
  program = undefined;
}

before(async () => {
  display = await startDisplay();
  recorder = await startRecorder(display);
}, { timeout: 30000 });

after(async () => {
  program?.kill("SIGKILL");
  await recorder?.stop();
  await display?.stop();
}, { timeout: 30000 });

describe("a macro holding a key while the program is asked to end", () => {
  for (const [signal, code] of [["SIGTERM", 143], ["SIGINT", 130], ["SIGHUP", 129]]) {
    test(`${signal}: the key is let go and the program ends with ${code}`, async () => {
      await programHoldingShift();
      program.kill(signal);
      await endsReleasing(code);
    });
  }

  test("the server closes the program's display connection (xkill): the key is let go and the program ends with 1", async () => {
    await programHoldingShift();
    const [main] = xWindows(display, "Quenloria Macros");
    xClient(display, "kill", main.id);
    await endsReleasing(1);
  });
});
