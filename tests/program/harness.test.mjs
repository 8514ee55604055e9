// The harness itself: a program that ends early fails the steps at once, with what it printed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync, chmodSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { attachDriver, startProgram, watchdog, within } from "./harness.mjs";

watchdog(2 * 60 * 1000, "harness.test.mjs");

test("a program that ends at once fails the WebDriver session quickly and says what it printed", { timeout: 60000 }, async () => {
  const dir = mkdtempSync(join(tmpdir(), "qm-harness-"));
  const exe = join(dir, "gone");
  writeFileSync(exe, "#!/bin/sh\necho 'another instance holds the lock' >&2\nexit 0\n");
  chmodSync(exe, 0o755);
  const program = await startProgram({ name: ":0" }, { exe });
  const started = Date.now();
  try {
    await assert.rejects(attachDriver(program), (e) => {
      assert.match(e.message, /the program ended \(0\)/);
      assert.match(e.message, /another instance holds the lock/);
      return true;
    });
    assert.ok(Date.now() - started < 15000, `failed after ${Date.now() - started} ms`);
  } finally {
    program.removeData();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a step that never answers fails after its bound", { timeout: 10000 }, async () => {
  await assert.rejects(within(100, "a silent step", new Promise(() => {})), /a silent step: no answer within 100 ms/);
});
