// "load_state" and the reading of both files.
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app_fixture.hpp"
#include "lib/storage/data_folder.hpp"
#include "lib/storage/load_from_disk.hpp"

namespace qm::testing_support {
namespace {

class LoadState : public AppTest {};

const char kOneMacro[] = R"([{"id":"a","name":"b","mode":"hold","actions":[{"type":"delay","ms":20}]}])";

TEST_F(LoadState, FreshUserGetsEmptyStateAndNoFolder) {
  auto& engine = start_engine();
  engine.snap_tap.store(true);
  EXPECT_EQ(shell.call("load_state"),
            (shell::headless::CallAnswer{true, R"({"macros":[],"settings":{"snapTap":false}})"}));
  EXPECT_FALSE(engine.snap_tap.load());
  EXPECT_FALSE(fs::exists(data_root));
}

TEST_F(LoadState, AnswersAndHandsOverWhatIsStored) {
  auto& engine = start_engine();
  make_data_folder();
  write_bytes(data_folder() / "macros.json", kOneMacro);
  write_bytes(data_folder() / "settings.json", R"({"snapTap":true})");
  EXPECT_EQ(shell.call("load_state"),
            (shell::headless::CallAnswer{
                true, R"({"macros":[{"id":"a","name":"b","trigger":null,"mode":"hold","actions":)"
                      R"([{"type":"delay","vk":null,"button":null,"ms":20}]}],"settings":{"snapTap":true}})"}));
  EXPECT_TRUE(engine.snap_tap.load());
  ASSERT_EQ(engine_macros().size(), 1u);
  EXPECT_EQ(engine_macros()[0].actions[0].ms, 20u);
}

TEST_F(LoadState, RunningMacrosGoOn) {
  start_engine();
  auto flag = mark_running("a");
  make_data_folder();
  write_bytes(data_folder() / "macros.json", kOneMacro);
  EXPECT_TRUE(shell.call("load_state").ok);
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(running_count(), 1u);
}

TEST_F(LoadState, MacroFileCases) {
  struct Case {
    const char* what;
    std::string bytes;
    bool copied;  // kept aside as "macros_corrupt.json"
    std::size_t macros;
  };
  const Case cases[] = {
      {"empty", "", true, 0},
      {"blank", " \n\t\r\n", true, 0},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[]", true, 0},
      {"UTF-16 byte-order mark", std::string("\xFF\xFE[\0]\0", 6), false, 0},
      {"text after the array", std::string(kOneMacro) + "x", true, 0},
      {"a NUL byte after the array", std::string(kOneMacro) + std::string("\0[]", 3), true, 0},
      {"blanks after the array", std::string(kOneMacro) + "  \n\n ", false, 1},
      {"not an array", "{}", true, 0},
      {"a macro without actions", R"([{"id":"a","name":"b","mode":"hold"}])", true, 0},
      {"empty array", "[]", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    write_bytes(folder.path() / "macros.json", c.bytes);
    write_bytes(folder.path() / "settings.json", "[true]");
    auto stored = core::load_from_disk(files, folder.path());
    EXPECT_EQ(stored.macros.size(), c.macros);
    EXPECT_TRUE(stored.settings.snapTap);  // a bad macro file does not touch the settings
    EXPECT_EQ(fs::exists(folder.path() / "macros_corrupt.json"), c.copied);
    if (c.copied) {
      EXPECT_EQ(read_bytes(folder.path() / "macros_corrupt.json"), c.bytes);
    }
    EXPECT_EQ(read_bytes(folder.path() / "macros.json"), c.bytes);  // left as it is
  }
}

TEST_F(LoadState, SettingsFileCases) {
  struct Case {
    const char* bytes;  // nullptr: no file
    bool snap_tap;
  };
  const Case cases[] = {
      {nullptr, false}, {"{}", false}, {R"({"snapTap":"yes"})", false}, {R"({"snapTap":1})", false},
      {"[true]", true}, {"{\n  \"snapTap\": true\n}", true}, {"{\"snapTap\":true}x", false}, {"\xFF\xFE{", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes ? c.bytes : "(no file)");
    TempFolder folder;
    if (c.bytes) write_bytes(folder.path() / "settings.json", c.bytes);
    write_bytes(folder.path() / "macros.json", kOneMacro);
    auto stored = core::load_from_disk(files, folder.path());
    EXPECT_EQ(stored.settings.snapTap, c.snap_tap);
    EXPECT_EQ(stored.macros.size(), 1u);
    EXPECT_FALSE(fs::exists(folder.path() / "settings_corrupt.json"));
  }
  // A NUL byte does not end the text: what follows it is text after the value.
  TempFolder folder;
  write_bytes(folder.path() / "settings.json", std::string("{\"snapTap\":true}\0{\"snapTap\":false}", 34));
  EXPECT_FALSE(core::load_from_disk(files, folder.path()).settings.snapTap);
}

TEST_F(LoadState, EveryLoadRenewsTheCorruptCopyUntilASaveReplacesTheFile) {
  make_data_folder();
  write_bytes(data_folder() / "macros_corrupt.json", "an earlier copy");
  write_bytes(data_folder() / "macros.json", "[1,");
  // The answer names the copy, so that the page can tell the user where the lost list went.
  const auto copy = (data_folder() / "macros_corrupt.json").u8string();
  const std::string copy_text(reinterpret_cast<const char*>(copy.data()), copy.size());
  EXPECT_EQ(shell.call("load_state").text,
            R"({"macros":[],"settings":{"snapTap":false},"corruptCopy":)" + nlohmann::json(copy_text).dump() + "}");
  EXPECT_EQ(read_bytes(data_folder() / "macros_corrupt.json"), "[1,");

  EXPECT_EQ(shell.call("save_macros", {{"macros", nlohmann::json::array()}}), kNullAnswer);
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "[]");
  EXPECT_EQ(read_bytes(data_folder() / "macros_corrupt.json"), "[1,");
  EXPECT_EQ(shell.call("load_state").text, R"({"macros":[],"settings":{"snapTap":false}})");
}

TEST_F(LoadState, NoCopyNoCorruptCopyMember) {
  make_data_folder();
  write_bytes(data_folder() / "macros.json", "[1,");
  fs::create_directories(data_folder() / "macros_corrupt.json" / "inside");  // the copy cannot be made
  EXPECT_EQ(shell.call("load_state").text, R"({"macros":[],"settings":{"snapTap":false}})");
}

#ifndef _WIN32
// A FIFO in place of a file would block its open until some writer came, with both locks held.
TEST_F(LoadState, AFifoInPlaceOfAFileCountsAsUnreadableAndDoesNotBlock) {
  make_data_folder();
  for (const char* name : {"macros.json", "settings.json"})
    ASSERT_EQ(::mkfifo((data_folder() / name).c_str(), 0600), 0) << name;
  auto loading = std::async(std::launch::async, [&] { return core::load_from_disk(files, data_folder()); });
  if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let each blocked open go on in turn (a writer that comes and goes), so that the test ends and
    // says why instead of hanging.
    for (int i = 0; i < 1000 && loading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i)
      for (const char* name : {"macros.json", "settings.json"})
        if (const int fd = ::open((data_folder() / name).c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    FAIL() << "load_from_disk still blocked after 10 s on a FIFO";
  }
  auto stored = loading.get();
  EXPECT_TRUE(stored.macros.empty());
  EXPECT_FALSE(stored.settings.snapTap);
  EXPECT_FALSE(stored.corrupt_copy);
  EXPECT_FALSE(fs::exists(data_folder() / "macros_corrupt.json"));
}
#endif

TEST_F(LoadState, AnUnreadableUtf16FileIsReplacedByTheNextSave) {
  make_data_folder();
  write_bytes(data_folder() / "macros.json", std::string("\xFF\xFE[\0]\0", 6));
  EXPECT_EQ(shell.call("load_state").text, R"({"macros":[],"settings":{"snapTap":false}})");
  EXPECT_FALSE(fs::exists(data_folder() / "macros_corrupt.json"));
  shell.call("save_macros", {{"macros", nlohmann::json::array()}});
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "[]");
}

}  // namespace
}  // namespace qm::testing_support
