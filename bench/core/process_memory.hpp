#pragma once
// The process's own memory, as the system counts it: on Linux the unique set size (the pages no
// other process shares: Private_Clean + Private_Dirty of /proc/self/smaps_rollup), on Windows the
// private bytes (the committed private memory). Nothing when the system does not tell.
#include <cstdint>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace qm::bench {

inline std::optional<std::uint64_t> own_memory_bytes() {
#ifdef _WIN32
  // The committed private regions of the address space, summed: what PrivateUsage counts, which
  // Wine leaves at 0.
  std::uint64_t total = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  if (total == 0) return std::nullopt;
  return total;
#else
  std::FILE* file = std::fopen("/proc/self/smaps_rollup", "re");
  if (!file) return std::nullopt;
  std::uint64_t total_kb = 0;
  bool seen = false;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    unsigned long long kb = 0;
    if (std::sscanf(line, "Private_Clean: %llu kB", &kb) == 1 || std::sscanf(line, "Private_Dirty: %llu kB", &kb) == 1) {
      total_kb += kb;
      seen = true;
    }
  }
  std::fclose(file);
  if (!seen) return std::nullopt;
  return total_kb * 1024;
#endif
}

// The processor time the whole process has used so far, every thread and the system's work for it
// (page faults included), in milliseconds: on a busy machine it tells more than the time that passed.
inline double process_cpu_ms() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000.0;  // 100 ns ticks
#else
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
#endif
}

// The same to sample often: reading the unique set size walks every page the process has, which
// would cost the call under measurement a third of its time; the anonymous resident memory (what
// moves when the heap grows or gives back) is a counter. Windows: the private bytes again.
inline std::optional<std::uint64_t> own_memory_sample_bytes() {
#ifdef _WIN32
  return own_memory_bytes();
#else
  std::FILE* file = std::fopen("/proc/self/statm", "re");
  if (!file) return std::nullopt;
  unsigned long long size = 0, resident = 0, shared = 0;
  const bool read = std::fscanf(file, "%llu %llu %llu", &size, &resident, &shared) == 3;
  std::fclose(file);
  if (!read) return std::nullopt;
  return (resident - shared) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
#endif
}

inline const char* own_memory_name() {
#ifdef _WIN32
  return "private bytes";
#else
  return "USS";
#endif
}

}  // namespace qm::bench
