// "save_macros" and "load_state" with macros of 20 steps each, on the real file system (the data
// folder goes under the system's temporary folder, or QM_BENCH_DIR). First argument: the number of
// macros (1,000, and the scale from 10 to 10,000). Second argument of the saves: 1 flushes the
// temporary file and the folder to the device around the rename, as the program does; 0 leaves
// the flushes out. The body variants call the command bodies directly; the call variants go
// through the headless shell as a page call, so they add reading the argument text and the hop to
// a worker. Beside them, in the same run, the references this machine sets: the bare system calls
// that read and store the same bytes, and the decoding and encoding alone.
//
// The program keeps freed memory for reuse (platform/linux/memory_reuse.hpp) and so does this
// benchmark; QM_BENCH_DEFAULT_ALLOCATOR=1 runs it with the C library's defaults instead.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "engine/engine_operations.hpp"
#include "core/commands/invoke_handler.hpp"
#include "core/commands/storage_commands.hpp"
#include "core/main_window_close.hpp"
#include "model/json_parsers.hpp"
#include "model/macro_json.hpp"
#include "model/utf8.hpp"
#include "platform/linux/files.hpp"
#include "platform/linux/memory_reuse.hpp"
#include "shell/headless/headless_shell.hpp"

#include "app_bench_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qm;

using bench::make_macros;
using bench::Setup;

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

// The body on a thread of its own that waits for each turn, as a worker of the shell's pool runs
// it, without the shell's hop: told apart from BM_LoadStateBody, it shows whether the thread the
// body runs on is what the two differ by.
void BM_LoadStateBodyOnWorker(benchmark::State& state) {
  Setup setup(true);
  core::save_macros(setup.shell.handle(), make_macros(state.range(0)));
  core::set_snap_tap(setup.shell.handle(), true);
  std::mutex mutex;
  std::condition_variable turn;
  int asked = 0, done = 0;
  bool stop = false;
  std::thread worker([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      turn.wait(lock, [&] { return stop || asked > done; });
      if (stop) return;
      lock.unlock();
      benchmark::DoNotOptimize(core::load_state(setup.shell.handle()));
      lock.lock();
      ++done;
      turn.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(mutex);
    ++asked;
    turn.notify_all();
    turn.wait(lock, [&] { return done == asked; });
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  turn.notify_all();
  worker.join();
}
BENCHMARK(BM_LoadStateBodyOnWorker)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// References: what the parts of the two calls cost on their own, on the same bytes.

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t count : {10, 100, 1000, 10000}) b->Arg(count);
}

// A stored macros.json of the given size in a fresh data folder.
struct StoredFile {
  explicit StoredFile(std::int64_t count) : setup(true) {
    core::save_macros(setup.shell.handle(), make_macros(count));
    file = setup.root / "com.quenloria.macros" / "macros.json";
  }
  Setup setup;
  fs::path file;
};

// The floor of reading the file: open, its size, one read into a buffer of that size, close.
void BM_ReferenceReadBare(benchmark::State& state) {
  StoredFile stored(state.range(0));
  for (auto _ : state) {
    const int fd = ::open(stored.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    if (::read(fd, text.data(), text.size()) != info.st_size) state.SkipWithError("short read");
    ::close(fd);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ReferenceReadBare)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of storing the file: the same bytes written whole under the temporary name, flushed
// or not, renamed over the file, the folder flushed or not.
void BM_ReferenceWriteBare(benchmark::State& state) {
  StoredFile stored(state.range(0));
  const bool flush = state.range(1) != 0;
  const std::string text = model::encode_macro_list_pretty(make_macros(state.range(0)));
  const fs::path temporary = stored.file.parent_path() / "macros.tmp";
  for (auto _ : state) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) state.SkipWithError("short write");
    if (flush) ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), stored.file.c_str());
    if (flush) {
      const int folder = ::open(stored.file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::fsync(folder);
      ::close(folder);
    }
  }
}
BENCHMARK(BM_ReferenceWriteBare)->Apply(sizes_and_flush)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding the stored text alone, as load_state does it (the UTF-8 check included, parsers kept
// between reads as the shell keeps them).
void BM_ReferenceDecodeFile(benchmark::State& state) {
  const std::string text = model::encode_macro_list_pretty(make_macros(state.range(0)));
  model::JsonParsers parsers;
  for (auto _ : state) {
    if (!model::is_valid_utf8(text)) state.SkipWithError("not UTF-8");
    auto decoded = model::decode_macro_list(text, &parsers);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceDecodeFile)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same read where it lies, as load_state reads it now: the text with the room the file's reader
// leaves past its end, read by the on-demand parser.
void BM_ReferenceDecodeFileInPlace(benchmark::State& state) {
  const std::string encoded = model::encode_macro_list_pretty(make_macros(state.range(0)));
  std::string text;
  text.reserve(encoded.size() + model::kJsonPadding);
  text = encoded;
  model::JsonParsers parsers;
  for (auto _ : state) {
    if (!model::is_valid_utf8(text)) state.SkipWithError("not UTF-8");
    auto decoded = model::decode_macro_list_in_place(text, &parsers);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceDecodeFileInPlace)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding the argument of a "save_macros" call alone (compact text), parsers kept between reads.
void BM_ReferenceDecodeArgument(benchmark::State& state) {
  const std::string text = model::encode_macro_list_compact(make_macros(state.range(0)));
  model::JsonParsers parsers;
  for (auto _ : state) {
    auto decoded = model::decode_macro_list(text, &parsers);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceDecodeArgument)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writing the file's text (pretty) and the answer's list (compact) alone.
template <model::JsonLayout Layout>
void BM_ReferenceEncode(benchmark::State& state) {
  const auto macros = make_macros(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Layout == model::JsonLayout::pretty ? model::encode_macro_list_pretty(macros)
                                                                 : model::encode_macro_list_compact(macros);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReferenceEncode<model::JsonLayout::pretty>)->Name("BM_ReferenceEncodePretty")->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceEncode<model::JsonLayout::compact>)->Name("BM_ReferenceEncodeCompact")->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Handing the engine a list, the old one freed (the list's copy is not part of it).
void BM_ReferenceSetMacroList(benchmark::State& state) {
  Setup setup(false);
  const auto macros = make_macros(state.range(0));
  auto engine = engine::ENGINE.get();
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = macros;
    state.ResumeTiming();
    engine::set_macro_list(*engine, std::move(fresh));
  }
}
BENCHMARK(BM_ReferenceSetMacroList)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of any reading that ends in a list: the list's records and texts made and filled from
// one already in memory, the previous copy freed, with no text read at all.
void BM_ReferenceCopyMacroList(benchmark::State& state) {
  const auto macros = make_macros(state.range(0));
  model::MacroList kept;
  for (auto _ : state) {
    model::MacroList fresh = macros;  // new records and texts, not the old ones' memory refilled
    benchmark::DoNotOptimize(fresh.data());
    kept = std::move(fresh);  // the previous copy freed here, as a new list replaces the old
  }
}
BENCHMARK(BM_ReferenceCopyMacroList)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const char* defaults = std::getenv("QM_BENCH_DEFAULT_ALLOCATOR");
  if (!(defaults && *defaults == '1')) platform::linux_port::keep_freed_memory_for_reuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
