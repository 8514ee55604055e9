#pragma once
// The process's own memory, as the system counts it: on Linux the unique set size (the pages no
// other process shares: Private_Clean + Private_Dirty of /proc/self/smaps_rollup), on Windows the
// private bytes (PrivateUsage of GetProcessMemoryInfo; Wine counts the process's resident anonymous
// memory there). Nothing when the system does not tell.
#include <cstdint>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <cstdio>
#include <cstring>
#endif

namespace qm::bench {

inline std::optional<std::uint64_t> own_memory_bytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
    return std::nullopt;
  return counters.PrivateUsage;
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

inline const char* own_memory_name() {
#ifdef _WIN32
  return "private bytes";
#else
  return "USS";
#endif
}

}  // namespace qm::bench
