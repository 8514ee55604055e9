// "load_state" and the reading of both files.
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
}

TEST_F(LoadState, EveryLoadRenewsTheCorruptCopyUntilASaveReplacesTheFile) {
  make_data_folder();
  write_bytes(data_folder() / "macros_corrupt.json", "an earlier copy");
  write_bytes(data_folder() / "macros.json", "[1,");
  EXPECT_TRUE(shell.call("load_state").ok);
  EXPECT_EQ(read_bytes(data_folder() / "macros_corrupt.json"), "[1,");

  EXPECT_EQ(shell.call("save_macros", {{"macros", nlohmann::json::array()}}), kNullAnswer);
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "[]");
  EXPECT_EQ(read_bytes(data_folder() / "macros_corrupt.json"), "[1,");
}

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
