// A stand-in page: shows which window it runs in and records the events it receives.
const shell = window.__QM_SHELL__;
const labelAtStart = shell ? shell.label : null;
window.__fixture = { labelAtStart, events: [] };
// The page installs the delivery itself, as the real page's bridge does; the shell keeps no registry.
const recorded = new Set(["cps", "fixture-event", "macro-state"]);
shell.dispatch = (name, payload) => {
  if (!recorded.has(name)) return;
  window.__fixture.events.push({ name, payload });
  if (labelAtStart !== "main") shell.invoke("report", JSON.stringify({ name, payload }));
};
if (labelAtStart === "hud") document.documentElement.classList.add("hud");
const root = document.getElementById("root");
root.textContent = labelAtStart === "hud" ? "HUD" : "MAIN";
root.dataset.label = String(labelAtStart);
const logo = document.createElement("img");
logo.src = "/macros_logo.png";
logo.alt = "Logo";
root.appendChild(logo);
shell.invoke("report", JSON.stringify({ name: "loaded", payload: location.href }));
