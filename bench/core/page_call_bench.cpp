// "save_macros" as a page sends it: the whole message text {"cmd":...,"args":{"macros":[...]}} read
// by the shells' one page-call parser, then the command (its arguments read once, the body run) and
// the hop to a worker. Its reference in the same run is BM_SaveMacrosBody (storage_commands_bench).
// The first line without the flushes, so that the device's speed does not hide the reading; the
// second as the program stores, flushed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/engine_operations.hpp"
#include "core/commands/invoke_handler.hpp"
#include "core/main_window_close.hpp"
#include "model/fast_record_reader.hpp"
#include "model/json_parsers.hpp"
#include "model/parsed_json.hpp"
#include "model/macro_json.hpp"
#include "platform/linux/files.hpp"
#include "shell/headless/headless_shell.hpp"
#include "shell/page_contract.hpp"

#include "app_bench_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qm;

using bench::make_macros;
using bench::Setup;

// The message as the page's invoke() builds it: the argument object, JSON.stringify's compact text,
// spliced in.
std::string save_message(std::int64_t count) {
  return "{\"cmd\":\"save_macros\",\"args\":{\"macros\":" + model::encode_macro_list_compact(make_macros(count)) + "}}";
}

template <bool kFlushed>
void BM_SaveMacrosPageCall(benchmark::State& state) {
  Setup setup(kFlushed);
  const std::string message = save_message(state.range(0));
  for (auto _ : state) {
    auto answer = setup.shell.call_message(message);
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_SaveMacrosPageCall<false>)->Name("BM_SaveMacrosPageCall")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->UseRealTime();
// As the program stores: the file and its folder flushed to the device. Its reference is
// BM_SaveMacrosBody with the flush (…/1/).
BENCHMARK(BM_SaveMacrosPageCall<true>)->Name("BM_SaveMacrosPageCallFlushed")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shell's part alone: the message read into the call's name, argument text and parsed
// arguments, with parsers kept between calls as a shell keeps them.
void BM_ParsePageCall(benchmark::State& state) {
  const std::string message = save_message(state.range(0));
  model::JsonParsers parsers;
  for (auto _ : state) benchmark::DoNotOptimize(shell::parse_page_call(message, &parsers));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ParsePageCall)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

// The shell's part and the command's reading of its list, on one thread: what a "save_macros" call
// costs before its body runs, without the hop.
void BM_ReadSaveMacrosCall(benchmark::State& state) {
  const std::string message = save_message(state.range(0));
  model::JsonParsers parsers;
  for (auto _ : state) {
    auto call = shell::parse_page_call(message, &parsers);
    auto& page_call = std::get<shell::PageCall>(call);
    auto list = model::fast_read_macro_list_member(*page_call.parsed_args, page_call.args_text(), "macros");
    if (!list) state.SkipWithError("not read by the fast reader");
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ReadSaveMacrosCall)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

}  // namespace
