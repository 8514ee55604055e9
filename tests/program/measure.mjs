// Figures of the real windows: the time from the program's start to the first load of the main
// page, and the memory of the whole process tree (PSS), with and without the HUD.
//   node measure.mjs [executable] [runs]
// Prints one line per run and the medians.
import { join } from "node:path";
import { attachDriver, buildDir, invoke, sleep, startDisplay, startProgram, treePss, waitFor } from "./harness.mjs";

const exe = process.argv[2] ?? join(buildDir, "src/app/quenloria-macros");
const runs = Number(process.argv[3] ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const display = await startDisplay();
const rows = [];
try {
  for (let i = 0; i < runs; i++) {
    const program = await startProgram(display, { exe });
    const session = await attachDriver(program);
    const loadedAt = await waitFor("the first load", () => session.driver.executeScript(`
      const nav = performance.getEntriesByType("navigation")[0];
      return nav && nav.loadEventEnd > 0 ? performance.timeOrigin + nav.loadEventEnd : 0;`), 20000);
    await sleep(2000);
    const main = treePss(program.pid);
    await invoke(session.driver, "toggle_hud", { show: true });
    await sleep(2000);
    const both = treePss(program.pid);
    const row = { loadMs: Math.round(loadedAt - program.startedAt), mainMB: main.total / 1024, hudMB: both.total / 1024,
      processes: both.processes.map((p) => `${p.name}:${(p.pss / 1024).toFixed(1)}`).join(" ") };
    rows.push(row);
    console.log(`run ${i + 1}: first load ${row.loadMs} ms, PSS ${row.mainMB.toFixed(1)} MB (main), ${row.hudMB.toFixed(1)} MB (main + HUD) [${row.processes}]`);
    await session.stop();
    program.kill();
    await program.exited;
    program.removeData();
  }
} finally {
  await display.stop();
}
console.log(`median of ${runs}: first load ${median(rows.map((r) => r.loadMs))} ms, PSS ${median(rows.map((r) => r.mainMB)).toFixed(1)} MB with the main window, ${median(rows.map((r) => r.hudMB)).toFixed(1)} MB with the HUD too`);
