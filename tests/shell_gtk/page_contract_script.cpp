// Prints a script for node that runs the GTK shell's prelude against a stand-in WebKit message
// handler, then checks the contract from the page's side: what the shell publishes, how answers and
// errors arrive, and that events reach only a page that has installed its dispatch.
#include <iostream>

#include "shell/gtk/page_bridge.hpp"
#include "shell/page_contract.hpp"

int main() {
  using namespace qm::shell;
  std::cout << R"JS(
const assert = require("node:assert");
globalThis.window = globalThis;
window.addEventListener = () => {};
const messages = [];
window.webkit = { messageHandlers: { qm: { postMessage(message) {
  messages.push(message);
  const call = JSON.parse(message);
  if (call.cmd === "throws") throw new Error("the channel broke");
  if (call.cmd === "echo") return Promise.resolve(JSON.stringify(call.args));
  return Promise.reject(new Error(`command "${call.cmd}" not found`));
} } } };
)JS";
  std::cout << webkit_page_prelude("h\"u\u2028d") << '\n';
  std::cout << R"JS(
const shell = window.__QM_SHELL__;
assert.deepStrictEqual(Object.keys(shell), ["label", "invoke"]);
assert.strictEqual(shell.label, "h\"u\u2028d");
window.__QM_SHELL__ = null;  // the global stays the shell's
assert.strictEqual(window.__QM_SHELL__, shell);
const seen = [];
)JS";
  std::cout << event_delivery_script("cps", R"({"l":1,"r":0})") << '\n';
  std::cout << "shell.dispatch = (name, payload) => seen.push([name, payload]);\n";
  std::cout << event_delivery_script("cps", R"({"l":2,"r":0})") << '\n';
  std::cout << R"JS(
(async () => {
  assert.deepStrictEqual(seen, [["cps", '{"l":2,"r":0}']]);
  assert.strictEqual(await shell.invoke("echo", '{"a":1}'), '{"a":1}');
  assert.strictEqual(await shell.invoke("echo"), "{}");
  // The argument object goes into the message as its own text, not as a string.
  assert.deepStrictEqual(messages, ['{"cmd":"echo","args":{"a":1}}', '{"cmd":"echo","args":{}}']);
  for (const [cmd, text] of [["nope", 'command "nope" not found'], ["throws", "the channel broke"]])
    await assert.rejects(shell.invoke(cmd, "{}"), (error) => error === text);
  console.log("page contract holds");
})().catch((error) => { console.error(error); process.exit(1); });
)JS";
}
