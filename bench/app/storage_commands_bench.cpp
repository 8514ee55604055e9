// "save_macros" and "load_state" with 1,000 macros of 20 steps each, on the real file system (the
// data folder goes under the system's temporary folder, or QM_BENCH_DIR). Arg 1: the temporary file
// is flushed to the device before its rename, as the program does; arg 0: without the flush.
// The body variants call the command bodies directly; the call variants go through the headless
// shell as a page call, so they add reading the argument and the hop to a worker.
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

model::MacroList make_macros() {
  model::MacroList list;
  for (std::uint32_t i = 0; i < 1000; ++i) {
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

void BM_SaveMacrosBody(benchmark::State& state) {
  Setup setup(state.range(0) != 0);
  const auto macros = make_macros();
  for (auto _ : state) core::save_macros(setup.shell.handle(), macros);
}
BENCHMARK(BM_SaveMacrosBody)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveMacrosCall(benchmark::State& state) {
  Setup setup(state.range(0) != 0);
  const nlohmann::json args = {{"macros", nlohmann::json::parse(model::encode_macro_list_compact(make_macros()))}};
  for (auto _ : state) {
    // A shell hands over the arguments it parsed; the copy a test keeps is not part of the call.
    state.PauseTiming();
    nlohmann::json fresh = args;
    state.ResumeTiming();
    auto answer = setup.shell.call("save_macros", std::move(fresh));
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
  }
}
BENCHMARK(BM_SaveMacrosCall)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStateBody(benchmark::State& state) {
  Setup setup(true);
  core::save_macros(setup.shell.handle(), make_macros());
  core::set_snap_tap(setup.shell.handle(), true);
  for (auto _ : state) benchmark::DoNotOptimize(core::to_compact_json(core::load_state(setup.shell.handle())));
}
BENCHMARK(BM_LoadStateBody)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadStateCall(benchmark::State& state) {
  Setup setup(true);
  core::save_macros(setup.shell.handle(), make_macros());
  for (auto _ : state) {
    auto answer = setup.shell.call("load_state");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_LoadStateCall)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hop alone: a call whose body does almost nothing.
void BM_StopAllCall(benchmark::State& state) {
  Setup setup(true);
  for (auto _ : state) benchmark::DoNotOptimize(setup.shell.call("stop_all"));
}
BENCHMARK(BM_StopAllCall)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
