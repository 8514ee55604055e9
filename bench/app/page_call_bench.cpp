// "save_macros" as a page sends it: the whole message text {"cmd":...,"args":{"macros":[...]}} read
// by the shells' one page-call parser, then the command (its arguments read once, the body run) and
// the hop to a worker. Its reference in the same run is BM_SaveMacrosBody (storage_commands_bench).
// Without the flushes, so that the device's speed does not hide the reading.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/engine_operations.hpp"
#include "lib/commands/invoke_handler.hpp"
#include "lib/main_window_close.hpp"
#include "model/macro_json.hpp"
#include "platform/linux/files.hpp"
#include "shell/headless/headless_shell.hpp"
#include "shell/page_contract.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qm;

class RootedFiles : public platform::linux_port::LinuxFiles {
 public:
  explicit RootedFiles(fs::path root) : LinuxFiles(false), root_(std::move(root)) {}
  fs::path user_data_root() override { return root_; }

 private:
  fs::path root_;
};

// The same macros as the storage benchmarks: 20 steps each.
model::MacroList make_macros(std::int64_t count) {
  model::MacroList list;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) {
    model::MacroDef macro{"macro-" + std::to_string(i), "Macro number " + std::to_string(i),
                          model::Trigger{"key", 0x41 + i % 26}, i % 2 ? "toggle" : "hold", {}};
    for (std::uint32_t step = 0; step < 20; ++step) {
      switch (step % 4) {
        case 0: macro.actions.push_back({"keyDown", 0x41 + step, std::nullopt, std::nullopt}); break;
        case 1: macro.actions.push_back({"delay", std::nullopt, std::nullopt, 15 + step}); break;
        case 2: macro.actions.push_back({"keyUp", 0x41 + step, std::nullopt, std::nullopt}); break;
        default: macro.actions.push_back({"mouseDown", std::nullopt, 1, std::nullopt}); break;
      }
    }
    list.push_back(std::move(macro));
  }
  return list;
}

struct Setup {
  Setup()
      : root(base() / ("qm-page-call-bench-" + std::to_string(std::random_device{}()))),
        files(root),
        shell(shell::Callbacks{nullptr, core::on_main_window_event, core::invoke_handler},
              platform::Platform{nullptr, nullptr, nullptr, &files}) {
    auto channel = engine::make_input_channel();
    engine::ENGINE.set(std::make_shared<engine::EngineState>(shell.handle(), std::move(channel.tx)));
  }
  ~Setup() {
    engine::ENGINE.reset_for_tests();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  static fs::path base() {
    const char* dir = std::getenv("QM_BENCH_DIR");
    return dir && *dir ? fs::path(dir) : fs::temp_directory_path();
  }
  fs::path root;
  RootedFiles files;
  shell::headless::HeadlessShell shell;
};

// The message as the page's invoke() builds it: the argument object, JSON.stringify's compact text,
// spliced in.
std::string save_message(std::int64_t count) {
  return "{\"cmd\":\"save_macros\",\"args\":{\"macros\":" + model::encode_macro_list_compact(make_macros(count)) + "}}";
}

void BM_SaveMacrosPageCall(benchmark::State& state) {
  Setup setup;
  const std::string message = save_message(state.range(0));
  for (auto _ : state) {
    auto answer = setup.shell.call_message(message);
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_SaveMacrosPageCall)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shell's part alone: the message read into the call's name and argument text.
void BM_ParsePageCall(benchmark::State& state) {
  const std::string message = save_message(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(shell::parse_page_call(message));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ParsePageCall)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

}  // namespace
