#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/memory_reuse.hpp"

namespace {

// A list's text of ~20 MiB: by the C library's defaults it is a mapping of its own, faulted in
// afresh at every save and load; with the program's setting it comes from the heap and stays there.
TEST(MemoryReuse, ALargeTextComesFromTheHeapAndItsMemoryStaysAfterItIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
  qm::platform::linux_port::keep_freed_memory_for_reuse();
  constexpr std::size_t kText = 20 * 1024 * 1024;
  void* text = std::malloc(kText);
  ASSERT_NE(text, nullptr);
  std::memset(text, 'x', kText);
  EXPECT_EQ(mallinfo2().hblkhd, 0u) << "the text was mapped on its own";
  const std::size_t heap = mallinfo2().arena;
  std::free(text);
  EXPECT_GE(mallinfo2().arena, heap) << "the freed memory went back to the system";
  EXPECT_GE(mallinfo2().fordblks, kText) << "the freed text is not kept for the next one";
#endif
}

}  // namespace
