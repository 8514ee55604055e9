// "save_macros" and "load_state" with macros of 20 steps each, on the real file system (the data
// folder goes under the system's temporary folder, or QM_BENCH_DIR). First argument: the number of
// macros (1,000, and the scale from 10 to 10,000). Second argument of the saves: 1 flushes the
// temporary file and the folder to the device around the rename, as the program does; 0 leaves
// the flushes out. The body variants call the command bodies directly; the call variants go
// through the headless shell as a page call, so they add reading the argument text and the hop to
// a worker.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/engine_operations.hpp"
#include "lib/commands/invoke_handler.hpp"
#include "lib/commands/storage_commands.hpp"
#include "lib/main_window_close.hpp"
#include "model/macro_json.hpp"
#include "platform/linux/files.hpp"
#include "shell/headless/headless_shell.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qm;

class RootedFiles : public platform::linux_port::LinuxFiles {
 public:
  RootedFiles(fs::path root, bool flush) : LinuxFiles(flush), root_(std::move(root)) {}
  fs::path user_data_root() override { return root_; }

 private:
  fs::path root_;
};

model::MacroList make_macros(std::int64_t count = 1000) {
  model::MacroList list;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) {
    model::MacroDef macro{"macro-" + std::to_string(i), "Macro number " + std::to_string(i), model::Trigger{"key", 0x41 + i % 26},
                          i % 2 ? "toggle" : "hold", {}};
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

// A data folder, a headless shell and a published engine state, for one benchmark run.
struct Setup {
  explicit Setup(bool flush)
      : root(base() / ("qm-app-bench-" + std::to_string(std::random_device{}()))),
        files(root, flush),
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

// Sizes from 10 to 10,000 macros, each with and without the flushes.
void sizes_and_flush(benchmark::internal::Benchmark* b) {
  for (std::int64_t count : {10, 100, 1000, 10000})
    for (std::int64_t flush : {1, 0}) b->Args({count, flush});
}

void BM_SaveMacrosBody(benchmark::State& state) {
  Setup setup(state.range(1) != 0);
  const auto macros = make_macros(state.range(0));
  for (auto _ : state) {
    // The body takes its own list, as a call hands over the one it read; the copy is not part of it.
    state.PauseTiming();
    auto fresh = macros;
    state.ResumeTiming();
    core::save_macros(setup.shell.handle(), std::move(fresh));
  }
}
BENCHMARK(BM_SaveMacrosBody)->Apply(sizes_and_flush)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveMacrosCall(benchmark::State& state) {
  Setup setup(state.range(1) != 0);
  const std::string args = "{\"macros\":" + model::encode_macro_list_compact(make_macros(state.range(0))) + "}";
  for (auto _ : state) {
    // A shell hands over the argument text it received; the copy a test keeps is not part of the call.
    state.PauseTiming();
    std::string fresh = args;
    state.ResumeTiming();
    auto answer = setup.shell.call_text("save_macros", std::move(fresh));
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
  }
}
BENCHMARK(BM_SaveMacrosCall)->Apply(sizes_and_flush)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStateBody(benchmark::State& state) {
  Setup setup(true);
  core::save_macros(setup.shell.handle(), make_macros(state.range(0)));
  core::set_snap_tap(setup.shell.handle(), true);
  for (auto _ : state) benchmark::DoNotOptimize(core::load_state(setup.shell.handle()));
}
BENCHMARK(BM_LoadStateBody)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStateCall(benchmark::State& state) {
  Setup setup(true);
  core::save_macros(setup.shell.handle(), make_macros(state.range(0)));
  for (auto _ : state) {
    auto answer = setup.shell.call("load_state");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_LoadStateCall)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hop alone: a call whose body does almost nothing.
void BM_StopAllCall(benchmark::State& state) {
  Setup setup(true);
  for (auto _ : state) benchmark::DoNotOptimize(setup.shell.call("stop_all"));
}
BENCHMARK(BM_StopAllCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
