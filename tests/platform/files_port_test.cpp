// The files port as each platform's adapter does it, on the real file system: one source, built into
// the Linux and the Windows ports' tests.
#include <gtest/gtest.h>

#include <string>

#include "native_files.hpp"

namespace qm::test {
namespace {

TEST(NativeFiles, ReadsAFileWholeWhateverItsLength) {
  TempFolder folder;
  NativeFilesPort files;
  std::string large(300000, 'x');
  for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
  for (const std::string& content : {std::string(), std::string("x"), std::string(65536, 'y'), large}) {
    write_bytes(folder.path() / "file", content);
    const auto read = files.read_file(folder.path() / "file");
    ASSERT_TRUE(read.has_value()) << content.size();
    EXPECT_EQ(*read, content) << content.size();
  }
  platform::FileStatus status;
  EXPECT_FALSE(files.read_file(folder.path() / "missing", &status).has_value());
  EXPECT_TRUE(status.missing);
  EXPECT_FALSE(files.read_file(folder.path() / "missing" / "file", &status).has_value());
  EXPECT_TRUE(status.missing);
  fs::create_directories(folder.path() / "folder");
  EXPECT_FALSE(files.read_file(folder.path() / "folder", &status).has_value());
  EXPECT_FALSE(status.missing);
  EXPECT_EQ(status.failure, "is a directory");
}

// The copy that keeps a stored file aside never replaces what is there, and is the file's bytes.
TEST(NativeFiles, CopiesOnlyToANewName) {
  TempFolder folder;
  NativeFilesPort files;
  const std::string content("\xFF\xFE[\0]\0", 6);
  write_bytes(folder.path() / "from", content);
  write_bytes(folder.path() / "taken", "earlier");
  EXPECT_TRUE(files.copy_file_new(folder.path() / "from", folder.path() / "new").ok());
  EXPECT_EQ(read_bytes(folder.path() / "new"), content);
  auto status = files.copy_file_new(folder.path() / "from", folder.path() / "taken");
  EXPECT_TRUE(status.exists) << status.failure;
  EXPECT_EQ(read_bytes(folder.path() / "taken"), "earlier");
  status = files.copy_file_new(folder.path() / "missing", folder.path() / "other");
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.exists);
  EXPECT_FALSE(fs::exists(folder.path() / "other"));
}

}  // namespace
}  // namespace qm::test
