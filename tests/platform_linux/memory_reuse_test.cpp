#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/memory_reuse.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QM_SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizers bring their own allocator"
#else
#define QM_SKIP_UNDER_SANITIZERS() (void)0
#endif

void* filled(std::size_t size) {
  void* block = std::malloc(size);
  if (block) std::memset(block, 'x', size);
  return block;
}

// The process's anonymous resident memory (resident less shared pages), from /proc/self/statm.
std::size_t anonymous_resident() {
  std::FILE* file = std::fopen("/proc/self/statm", "re");
  if (!file) return 0;
  unsigned long long size = 0, resident = 0, shared = 0;
  const int read = std::fscanf(file, "%llu %llu %llu", &size, &resident, &shared);
  std::fclose(file);
  return read == 3 ? static_cast<std::size_t>(resident - shared) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// A list of some 1,000 macros (about 2 MB as a file) comes from the heap and its memory stays for the
// next call; the text of one of 10,000 (about 20 MB) is mapped on its own and goes back when freed.
TEST(MemoryReuse, TextsOfSmallListsAreKeptAndLargeOnesGoBackWhenFreed) {
  QM_SKIP_UNDER_SANITIZERS();
  qm::platform::linux_port::keep_freed_memory_for_reuse();
  constexpr std::size_t kSmall = 2 * 1024 * 1024;
  void* small = filled(kSmall);
  ASSERT_NE(small, nullptr);
  const std::size_t mapped = mallinfo2().hblkhd;
  std::free(small);
  EXPECT_EQ(mallinfo2().hblkhd, mapped) << "a 2 MB text was mapped on its own";
  EXPECT_GE(mallinfo2().fordblks, kSmall) << "the freed text is not kept for the next one";

  constexpr std::size_t kLarge = 20 * 1024 * 1024;
  void* large = filled(kLarge);
  ASSERT_NE(large, nullptr);
  EXPECT_GE(mallinfo2().hblkhd, mapped + kLarge) << "a 20 MB text came from the heap, which would keep it";
  std::free(large);
  EXPECT_EQ(mallinfo2().hblkhd, mapped) << "the 20 MB text's mapping stayed after it was freed";
}

// A large list's records are many small blocks; freed below blocks still in use they lie inside the
// heap, which keeps them whatever its bound, until it is asked to give them back.
TEST(MemoryReuse, FreeBlocksInsideTheHeapGoBackWhenAsked) {
  QM_SKIP_UNDER_SANITIZERS();
  qm::platform::linux_port::keep_freed_memory_for_reuse();
  constexpr std::size_t kRecord = 1024;
  constexpr std::size_t kRecords = 32 * 1024;  // 32 MiB of records
  std::vector<void*> records;
  records.reserve(kRecords);
  for (std::size_t i = 0; i < kRecords; ++i) records.push_back(filled(kRecord));
  void* still_in_use = filled(kRecord);  // above them, so they are not at the heap's top
  for (void* record : records) std::free(record);
  const std::size_t kept = anonymous_resident();

  qm::platform::linux_port::LinuxMemory memory;
  memory.give_back_free_memory();
  const std::size_t after = anonymous_resident();
  EXPECT_LE(after + 16 * 1024 * 1024, kept) << "of 32 MiB freed inside the heap, only "
                                             << (after > kept ? 0 : (kept - after)) / 1024 << " KiB went back";
  std::free(still_in_use);
}

}  // namespace
