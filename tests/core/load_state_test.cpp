// "load_state" and the reading of both files.
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app_fixture.hpp"
#include "core/storage/data_folder.hpp"
#include "core/storage/load_from_disk.hpp"

namespace qm::test {
namespace {

class LoadState : public AppTest {};

#ifdef _WIN32
constexpr bool kLinux = false;
#else
constexpr bool kLinux = true;
#endif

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

// A stored "macros.json" that exists is never replaced unseen: it loads as a list, or its bytes are
// kept aside first, or else it is left as it is and every save is refused.
TEST_F(LoadState, MacroFileCases) {
  enum class Then { loads, copied, kept };
  struct Case {
    const char* what;
    std::string bytes;
    Then then;
    std::size_t macros = 0;
    const char* fault = nullptr;   // the step that fails: "read" or "copy" (else the real file system)
    bool folder = false;           // a folder in place of the file
    const char* reason = "";       // in the answer's "keptFile"
  };
  const std::string latin1 = R"([{"id":"a","name":"caf)" "\xE9" R"(","mode":"hold","actions":[]}])";
  const Case cases[] = {
      {"empty", "", Then::copied},
      {"blank", " \n\t\r\n", Then::copied},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[]", Then::copied},
      {"UTF-16 byte-order mark", std::string("\xFF\xFE[\0]\0", 6), Then::copied},
      {"a Latin-1 byte", latin1, Then::copied},
      {"truncated", std::string(kOneMacro).substr(0, 30), Then::copied},
      {"text after the array", std::string(kOneMacro) + "x", Then::copied},
      {"a NUL byte after the array", std::string(kOneMacro) + std::string("\0[]", 3), Then::copied},
      {"not an array", "{}", Then::copied},
      {"a macro without actions", R"([{"id":"a","name":"b","mode":"hold"}])", Then::copied},
      {"blanks after the array", std::string(kOneMacro) + "  \n\n ", Then::loads, 1},
      {"empty array", "[]", Then::loads},
      {"a folder", "", Then::kept, 0, nullptr, true, "it cannot be read: is a directory (opening)"},
      {"an input/output error", kOneMacro, Then::kept, 0, "read", false, "it cannot be read: input/output error (reading)"},
      {"a copy that cannot be made", "[1,", Then::kept, 0, "copy", false,
       "it cannot be copied to macros_corrupt.json: read-only file system"},
  };
  const nlohmann::json saved = nlohmann::json::array({{{"id", "new"}, {"name", "n"}, {"mode", "hold"}, {"actions", nlohmann::json::array()}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data_folder());
    make_data_folder();
    const auto file = data_folder() / "macros.json";
    if (c.folder) fs::create_directories(file / "inside");
    else write_bytes(file, c.bytes);
    write_bytes(data_folder() / "settings.json", "[true]");
    files.fault = [&](std::string_view step, const fs::path& file) -> std::optional<platform::FileStatus> {
      if (c.fault && step == c.fault && (step == "copy" || file.filename() == "macros.json"))
        return failed_step(step == "read" ? "input/output error" : "read-only file system", step == "read" ? "reading" : "copying");
      return std::nullopt;
    };

    const auto answer = nlohmann::json::parse(shell.call("load_state").text);
    EXPECT_EQ(answer["macros"].size(), c.macros);
    EXPECT_EQ(answer["settings"]["snapTap"], true);  // a bad macro file does not touch the settings
    const auto copy = data_folder() / "macros_corrupt.json";
    EXPECT_EQ(answer.contains("corruptCopy"), c.then == Then::copied);
    EXPECT_EQ(fs::exists(copy), c.then == Then::copied);
    if (c.then == Then::copied) {
      EXPECT_EQ(answer["corruptCopy"], core::path_text(copy));
      EXPECT_EQ(read_bytes(copy), c.bytes);  // byte for byte
    }
    EXPECT_EQ(answer.contains("keptFile"), c.then == Then::kept);
    if (c.then == Then::kept) {
      EXPECT_EQ(answer["keptFile"]["path"], core::path_text(file));
      if (kLinux || c.fault) {
        EXPECT_EQ(answer["keptFile"]["reason"], c.reason);
      }
    }
    if (!c.folder) {
      EXPECT_EQ(read_bytes(file), c.bytes);  // left as it is by the load
    }

    const auto save = shell.call("save_macros", {{"macros", saved}});
    if (c.then == Then::kept) {
      EXPECT_FALSE(save.ok);
      EXPECT_EQ(save.text, "could not save macros.json: the stored file is left as it is until the program starts "
                           "again, because " + answer["keptFile"]["reason"].get<std::string>());
      if (c.folder) {
        EXPECT_TRUE(fs::is_directory(file / "inside"));
      } else {
        EXPECT_EQ(read_bytes(file), c.bytes);
      }
      EXPECT_FALSE(fs::exists(data_folder() / "macros.tmp"));  // not even the temporary file is written
    } else {
      EXPECT_EQ(save, kNullAnswer);
      EXPECT_EQ(nlohmann::json::parse(read_bytes(file))[0]["id"], "new");
    }
    files.fault = nullptr;
    // The settings are another file, stored as ever.
    EXPECT_EQ(shell.call("set_snap_tap", {{"on", false}}), kNullAnswer);
  }
}

TEST_F(LoadState, AHeldFileIsStoredAgainOnlyAfterALoadThatReadsIt) {
  make_data_folder();
  write_bytes(data_folder() / "macros.json", kOneMacro);
  bool unreadable = true;
  files.fault = [&](std::string_view step, const fs::path& file) -> std::optional<platform::FileStatus> {
    if (unreadable && step == "read" && file.filename() == "macros.json") return failed_step("permission denied", "opening");
    return std::nullopt;
  };
  EXPECT_NE(shell.call("load_state").text.find(R"("keptFile":)"), std::string::npos);
  unreadable = false;  // the user mends the permissions: saves are still refused, the page holds no list
  EXPECT_FALSE(shell.call("save_macros", {{"macros", nlohmann::json::array()}}).ok);
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), kOneMacro);
  // A load that reads the file hands the page the stored list, which it may then store again.
  EXPECT_EQ(nlohmann::json::parse(shell.call("load_state").text)["macros"].size(), 1u);
  EXPECT_EQ(shell.call("save_macros", {{"macros", nlohmann::json::array()}}), kNullAnswer);
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "[]");
}

TEST_F(LoadState, AnEarlierCopyIsNeverReplaced) {
  make_data_folder();
  const auto copy = [&](int number) { return data_folder() / core::corrupt_copy_name(number); };
  write_bytes(copy(1), "an earlier copy");
  fs::create_directories(copy(2));  // a name taken by a folder is passed over too
  write_bytes(data_folder() / "macros.json", "[1,");
  const auto corrupt_copy = [&] { return nlohmann::json::parse(shell.call("load_state").text).value("corruptCopy", ""); };
  EXPECT_EQ(corrupt_copy(), core::path_text(copy(3)));
  EXPECT_EQ(read_bytes(copy(1)), "an earlier copy");
  EXPECT_EQ(read_bytes(copy(3)), "[1,");
  // The same bytes loaded again (the next start) are in a copy already: that one is named, no other made.
  EXPECT_EQ(corrupt_copy(), core::path_text(copy(3)));
  EXPECT_FALSE(fs::exists(copy(4)));
  write_bytes(data_folder() / "macros.json", "[2,");
  EXPECT_EQ(corrupt_copy(), core::path_text(copy(4)));
  EXPECT_EQ(read_bytes(copy(3)), "[1,");
  EXPECT_EQ(core::corrupt_copy_name(1), "macros_corrupt.json");
  EXPECT_EQ(core::corrupt_copy_name(2), "macros_corrupt-2.json");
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

TEST_F(LoadState, TheCopyIsNamedInTheAnswerAndOutlivesTheSaveThatReplacesTheFile) {
  make_data_folder();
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
  ASSERT_TRUE(stored.kept_file);  // no store may replace what could not be read
  EXPECT_EQ(stored.kept_file->reason, "it cannot be read: not a regular file (opening)");
  EXPECT_FALSE(fs::exists(data_folder() / "macros_corrupt.json"));
}
#endif

}  // namespace
}  // namespace qm::test
