// What the Linux files adapter does beyond the port's common ground: the XDG data root, files
// whose stated length is not their length, and flushing a folder.
#include "platform/linux/files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "native_files.hpp"

namespace qm::platform::linux_port {
namespace {

using test::TempFolder;
using test::write_bytes;
namespace fs = std::filesystem;

TEST(LinuxDataRoot, FollowsXdgThenHome) {
  EXPECT_EQ(xdg_data_root("/x/data", "/home/u"), fs::path("/x/data"));
  EXPECT_EQ(xdg_data_root("relative", "/home/u"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(xdg_data_root("", "/home/u"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(xdg_data_root(nullptr, "/home/u"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(xdg_data_root(nullptr, nullptr), fs::path());
  EXPECT_EQ(xdg_data_root(nullptr, ""), fs::path());
}

// The buffer is sized by what the file says its length is; the text goes on to the real end.
TEST(LinuxFiles, ReadsOnPastTheLengthAFileStatesToItsEnd) {
  LinuxFiles files;
  const auto status = files.read_file("/proc/self/status");  // stated as 0 bytes long
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

TEST(LinuxFiles, FlushesAFolderThatExistsOnly) {
  TempFolder folder;
  EXPECT_TRUE(flush_folder(folder.path()));
  EXPECT_FALSE(flush_folder(folder.path() / "missing"));
  write_bytes(folder.path() / "file", "x");
  EXPECT_FALSE(flush_folder(folder.path() / "file"));
}

}  // namespace
}  // namespace qm::platform::linux_port
