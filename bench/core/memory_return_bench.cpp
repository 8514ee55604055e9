// What the process holds of its own memory around large "save_macros" and "load_state" calls: a
// program that sits in the background all day should give back what one large list took once the
// call has ended. Three rounds of a save (the page's message, read as a shell reads it) and a load,
// each with the process's own memory before the call, the most seen during it (its rise sampled
// every 2 ms by a thread of its own, process_memory.hpp) and after it (once the worker has let go of the call), beside the
// call's time and the processor time the process spent on it (the sampling's own share included).
//
//   qm_memory_bench [macros=10000] [rounds=3]
//
// Prints one line per call and, at the end, the largest growth from before a call to after it. A
// first save (round 0) hands the list to an engine that holds none: its growth is mostly the list the
// engine keeps from then on, so it is printed but not counted. On Linux the
// process keeps freed memory as the program does (QM_BENCH_DEFAULT_ALLOCATOR=1: the C library's
// defaults); data folder as in the other app benchmarks (QM_BENCH_DIR).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/engine_operations.hpp"
#include "model/macro_json.hpp"
#ifndef _WIN32
#include "platform/linux/memory_reuse.hpp"
#endif

#include "app_bench_fixture.hpp"
#include "process_memory.hpp"

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::uint64_t own_memory() { return bench::own_memory_bytes().value_or(0); }

// The most memory seen while a call runs, sampled every 2 ms by a thread of its own.
class PeakSampler {
 public:
  PeakSampler() : thread_([this] { run(); }) {}
  ~PeakSampler() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // The most seen is told as a rise over the first sample.
  void start() {
    std::lock_guard lock(mutex_);
    first_ = peak_ = sample();
    sampling_ = true;
    changed_.notify_all();
  }
  std::uint64_t stop() {
    std::lock_guard lock(mutex_);
    sampling_ = false;
    return peak_ - first_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!sampling_) {
        changed_.wait(lock, [&] { return quit_ || sampling_; });
        continue;
      }
      lock.unlock();
      const std::uint64_t now = sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      lock.lock();
      if (sampling_ && now > peak_) peak_ = now;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  static std::uint64_t sample() { return bench::own_memory_sample_bytes().value_or(0); }

  std::uint64_t first_ = 0;
  std::uint64_t peak_ = 0;
  bool sampling_ = false;
  bool quit_ = false;
  std::thread thread_;
};

struct Measured {
  std::uint64_t before, peak, after;
  double ms, cpu_ms;
};

template <typename Call>
Measured measure(PeakSampler& sampler, Call&& call) {
  Measured m{};
  m.before = own_memory();
  sampler.start();
  const double cpu_start = bench::process_cpu_ms();
  const auto start = Clock::now();
  call();
  m.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  m.cpu_ms = bench::process_cpu_ms() - cpu_start;
  const std::uint64_t rise = sampler.stop();
  // The worker lets go of the call's argument text just after it answers.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  m.after = own_memory();
  m.peak = std::max(m.before + rise, m.after);
  return m;
}

double growth(const Measured& m) { return megabytes(m.after) - megabytes(m.before); }

void print(const char* name, int round, const Measured& m) {
  std::printf("%-12s %5d %10.1f %10.1f %10.1f %+10.1f %10.1f %10.1f\n", name, round, megabytes(m.before), megabytes(m.peak),
              megabytes(m.after), growth(m), m.ms, m.cpu_ms);
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  const char* defaults = std::getenv("QM_BENCH_DEFAULT_ALLOCATOR");
  if (!(defaults && *defaults == '1')) platform::linux_port::keep_freed_memory_for_reuse();
#endif
  const long count = argc > 1 ? std::atol(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (count <= 0 || rounds <= 0 || !bench::own_memory_bytes()) {
    std::fprintf(stderr, "usage: qm_memory_bench [macros>0] [rounds>0] (and a system that tells the process's memory)\n");
    return 2;
  }

  bench::Setup setup(true);
  PeakSampler sampler;
  const std::string message =
      "{\"cmd\":\"save_macros\",\"args\":{\"macros\":" + model::encode_macro_list_compact(bench::make_macros(count)) + "}}";

  // A start as the page makes it: nothing stored yet.
  if (!setup.shell.call("load_state").ok) return 1;

  std::printf("%ld macros of 20 steps, the save's message %.1f MB; %s in MB, time and processor time in ms\n", count, megabytes(message.size()),
              bench::own_memory_name());
  std::printf("%-12s %5s %10s %10s %10s %10s %10s %10s\n", "call", "round", "before", "during", "after", "growth", "time", "cpu");
  const std::uint64_t at_start = own_memory();
  double worst_growth = 0;
  for (int round = 0; round <= rounds; ++round) {
    const Measured save = measure(sampler, [&] {
      if (!setup.shell.call_message(message).ok) std::exit(1);
    });
    print("save_macros", round, save);
    const Measured load = measure(sampler, [&] {
      if (!setup.shell.call("load_state").ok) std::exit(1);
    });
    print("load_state", round, load);
    if (round > 0) worst_growth = std::max({worst_growth, growth(save), growth(load)});
  }
  std::printf("at start %.1f MB, at the end %.1f MB; the most a call of rounds 1 to %d left behind: %+.1f MB\n",
              megabytes(at_start), megabytes(own_memory()), rounds, worst_growth);
  return 0;
}
