// The data folder, storing a file through its temporary name, and the two storing commands.
#include <algorithm>
#include <random>
#include <thread>

#include "app_fixture.hpp"
#include "core/commands/storage_commands.hpp"
#include "model/macro_json.hpp"
#include "core/storage/data_folder.hpp"
#include "core/storage/json_store.hpp"
#include "model/utf8.hpp"

namespace qm::test {
namespace {

using nlohmann::json;

class Storage : public AppTest {};

TEST_F(Storage, DataFolderIsTheRootJoinedWithTheIdentifier) {
  EXPECT_EQ(core::resolve_data_folder(*shell.handle().platform().files), data_root / "com.quenloria.macros");
  RootedFiles rootless{fs::path()};
  EXPECT_EQ(core::resolve_data_folder(rootless), fs::path());  // files then land in the current folder
}

#ifndef _WIN32
TEST(LinuxDataRoot, FollowsXdgThenHome) {
  EXPECT_EQ(platform::linux_port::xdg_data_root("/x/data", "/home/u"), fs::path("/x/data"));
  EXPECT_EQ(platform::linux_port::xdg_data_root("relative", "/home/u"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(platform::linux_port::xdg_data_root("", "/home/u"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(platform::linux_port::xdg_data_root(nullptr, "/home/u"), fs::path("/home/u/.local/share"));
  EXPECT_EQ(platform::linux_port::xdg_data_root(nullptr, nullptr), fs::path());
  EXPECT_EQ(platform::linux_port::xdg_data_root(nullptr, ""), fs::path());
}
#endif

TEST_F(Storage, SaveMacrosStopsReplacesAndWrites) {
  start_engine();
  engine::set_macro_list(*engine::ENGINE.get(), {model::MacroDef{"old", "old", std::nullopt, "hold", {}}});
  auto flag = mark_running("old");
  EXPECT_EQ(shell.call("save_macros", {{"macros", json::array()}}), kNullAnswer);
  EXPECT_FALSE(flag->load());
  EXPECT_EQ(running_count(), 0u);
  EXPECT_TRUE(engine_macros().empty());
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "[]");
  EXPECT_FALSE(fs::exists(data_folder() / "macros.tmp"));

  // A macro running when the same list arrives again stops all the same.
  flag = mark_running("a");
  const json one = json::array({{{"id", "a"}, {"name", "b"}, {"mode", "hold"}, {"actions", json::array()}}});
  EXPECT_EQ(shell.call("save_macros", {{"macros", one}}), kNullAnswer);
  flag = mark_running("a");
  EXPECT_EQ(shell.call("save_macros", {{"macros", one}}), kNullAnswer);
  EXPECT_FALSE(flag->load());
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"),
            "[\n  {\n    \"id\": \"a\",\n    \"name\": \"b\",\n    \"trigger\": null,\n    \"mode\": \"hold\",\n"
            "    \"actions\": []\n  }\n]");
  ASSERT_EQ(engine_macros().size(), 1u);
  EXPECT_EQ(engine_macros()[0].name, "b");
  EXPECT_FALSE(fs::exists(data_folder() / "settings.json"));  // saving macros leaves the settings alone
}

TEST_F(Storage, SaveMacrosWithoutEngineStillWrites) {
  EXPECT_EQ(shell.call("save_macros", {{"macros", json::array()}}), kNullAnswer);
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "[]");
}

TEST_F(Storage, SetSnapTapWritesThreeLines) {
  auto& engine = start_engine();
  EXPECT_EQ(shell.call("set_snap_tap", {{"on", true}}), kNullAnswer);
  EXPECT_TRUE(engine.snap_tap.load());
  auto stored = read_bytes(data_folder() / "settings.json");
  EXPECT_EQ(stored, "{\n  \"snapTap\": true\n}");
  EXPECT_EQ(stored.size(), 21u);
  EXPECT_EQ(shell.call("set_snap_tap", {{"on", false}}), kNullAnswer);
  EXPECT_FALSE(engine.snap_tap.load());
  EXPECT_EQ(read_bytes(data_folder() / "settings.json").size(), 22u);
  EXPECT_FALSE(fs::exists(data_folder() / "settings.tmp"));
  EXPECT_FALSE(fs::exists(data_folder() / "macros.json"));
}

// What the user is told when the file is behind: the file, the system's reason and the step.
void expect_save_error(const shell::headless::CallAnswer& answer, std::string_view file, std::string_view step,
                       std::string_view reason = {}) {
  EXPECT_FALSE(answer.ok) << answer.text;
  const std::string_view text = answer.text;
  EXPECT_TRUE(text.starts_with("could not save ") && text.substr(15).starts_with(file) &&
              text.substr(15 + file.size()).starts_with(": "))
      << text;
  const auto open = text.find('(');
  EXPECT_TRUE(open != std::string_view::npos && text.substr(open + 1).starts_with(step)) << text;
  EXPECT_NE(answer.text.find(reason), std::string::npos) << answer.text;
}

#ifdef _WIN32
constexpr bool kLinux = false;
#else
constexpr bool kLinux = true;
#endif

TEST_F(Storage, AFailedStoreIsAnsweredAndTheEngineHasTheValueAllTheSame) {
  auto& engine = start_engine();
  make_data_folder();
  write_bytes(data_folder() / "macros.json", "old");
  // A folder where the temporary file should go: nothing can be written.
  fs::create_directories(data_folder() / "macros.tmp");
  const json one = json::array({{{"id", "a"}, {"name", "b"}, {"mode", "hold"}, {"actions", json::array()}}});
  expect_save_error(shell.call("save_macros", {{"macros", one}}), "macros.json", "creating macros.tmp",
                    kLinux ? "is a directory" : "");
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "old");
  EXPECT_TRUE(fs::is_directory(data_folder() / "macros.tmp"));
  ASSERT_EQ(engine_macros().size(), 1u);  // the macros work while the file is behind
  fs::remove(data_folder() / "macros.tmp");
  EXPECT_EQ(shell.call("save_macros", {{"macros", one}}), kNullAnswer);  // the retry stores the whole list
  EXPECT_EQ(model::decode_macro_list(std::string_view(read_bytes(data_folder() / "macros.json"))).value().size(), 1u);

  // A target that cannot be replaced: the temporary file keeps the new text.
  fs::create_directories(data_folder() / "settings.json" / "inside");
  expect_save_error(shell.call("set_snap_tap", {{"on", true}}), "settings.json", "renaming settings.tmp to settings.json",
                    kLinux ? "is a directory" : "; retried by handle: ");
  EXPECT_TRUE(engine.snap_tap.load());
  EXPECT_TRUE(fs::is_directory(data_folder() / "settings.json"));
  EXPECT_EQ(read_bytes(data_folder() / "settings.tmp"), "{\n  \"snapTap\": true\n}");
}

TEST_F(Storage, ADataFolderThatCannotBeCreatedIsNamedInTheAnswer) {
  write_bytes(data_root, "a file where the folder's parent should be");
  const std::string folder = core::path_text(data_folder());
  expect_save_error(shell.call("set_snap_tap", {{"on", true}}), "settings.json", "creating the folder " + folder,
                    kLinux ? "not a directory" : "");
  expect_save_error(shell.call("save_macros", {{"macros", json::array()}}), "macros.json", "creating the folder " + folder);
  EXPECT_TRUE(fs::is_regular_file(data_root));
}

// What the system does not do for root: a write that fails at its flush, a rename and its retry
// that both fail. The port's status reaches the user whole, and the file keeps its old content.
TEST_F(Storage, AFailedFlushOrRenameIsAnsweredWithThePortsReason) {
  start_engine();
  make_data_folder();
  write_bytes(data_folder() / "macros.json", "old");
  int renames = 0;
  std::optional<platform::FileStatus> write_fault, rename_fault;
  files.fault = [&](std::string_view step, const fs::path&) -> std::optional<platform::FileStatus> {
    if (step == "rename") ++renames;
    if (step == "write") return write_fault;
    if (step == "rename") return rename_fault;
    return std::nullopt;
  };
  write_fault = failed_step("input/output error", "flushing");
  EXPECT_EQ(shell.call("save_macros", {{"macros", json::array()}}).text,
            "could not save macros.json: input/output error (flushing macros.tmp)");
  EXPECT_EQ(renames, 0);  // a file that may not be whole is never renamed over the old one
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "old");

  write_fault.reset();
  rename_fault = failed_step("access is denied; retried by handle: sharing violation", "renaming");
  EXPECT_EQ(shell.call("save_macros", {{"macros", json::array()}}).text,
            "could not save macros.json: access is denied; retried by handle: sharing violation "
            "(renaming macros.tmp to macros.json)");
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "old");
  EXPECT_EQ(read_bytes(data_folder() / "macros.tmp"), "[]");
  EXPECT_TRUE(engine_macros().empty());

  rename_fault.reset();
  EXPECT_EQ(shell.call("save_macros", {{"macros", json::array()}}), kNullAnswer);
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "[]");
}

TEST_F(Storage, OverlappingSavesLeaveOneWholeFileThatMatchesTheEngine) {
  start_engine();
  // Lists large enough that unserialised writes of the one temporary file would interleave.
  std::vector<model::MacroList> lists;
  for (int writer = 0; writer < 6; ++writer) {
    model::MacroList list;
    for (int i = 0; i < 200; ++i)
      list.push_back({std::to_string(writer) + "-" + std::to_string(i), std::string(40, char('a' + writer)),
                      model::Trigger{"key", 65}, "toggle", {{"keyDown", 65, std::nullopt, std::nullopt}}});
    lists.push_back(std::move(list));
  }
  std::vector<std::thread> writers;
  for (const auto& list : lists)
    writers.emplace_back([&, list] {
      for (int round = 0; round < 5; ++round) core::save_macros(shell.handle(), list);
    });
  for (auto& writer : writers) writer.join();

  auto decoded = model::decode_macro_list(std::string_view(read_bytes(data_folder() / "macros.json")));
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_NE(std::find(lists.begin(), lists.end(), decoded.value()), lists.end());
  EXPECT_EQ(engine_macros(), decoded.value());
  EXPECT_FALSE(fs::exists(data_folder() / "macros.tmp"));
}

TEST_F(Storage, StoreJsonFileReplacesTheTargetWhole) {
  make_data_folder();
  write_bytes(data_folder() / "x.json", std::string(10000, 'o'));
  EXPECT_EQ(core::store_json_file(files, data_folder(), "x", "new"), std::nullopt);
  EXPECT_EQ(read_bytes(data_folder() / "x.json"), "new");
  EXPECT_FALSE(fs::exists(data_folder() / "x.tmp"));
}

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

#ifndef _WIN32
// The buffer is sized by what the file says its length is; the text goes on to the real end.
TEST(LinuxFiles, ReadsOnPastTheLengthAFileStatesToItsEnd) {
  platform::linux_port::LinuxFiles files;
  const auto status = files.read_file("/proc/self/status");  // stated as 0 bytes long
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

TEST(LinuxFiles, FlushesAFolderThatExistsOnly) {
  TempFolder folder;
  EXPECT_TRUE(platform::linux_port::flush_folder(folder.path()));
  EXPECT_FALSE(platform::linux_port::flush_folder(folder.path() / "missing"));
  write_bytes(folder.path() / "file", "x");
  EXPECT_FALSE(platform::linux_port::flush_folder(folder.path() / "file"));
}
#endif

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"[\"\xC3\xA9\x7F\"]", true},
      {"\xEF\xBB\xBF[]", true},           // a byte-order mark is valid UTF-8 (the JSON reader refuses it)
      {"\xF0\x9F\x98\x80", true},         // U+1F600
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {std::string("\xFF\xFE[\0]\0", 6), false},  // UTF-16 with its byte-order mark
      {"\xC0\xAF", false},                // overlong
      {"\xE0\x80\xAF", false},            // overlong
      {"\xED\xA0\x80", false},            // surrogate
      {"\xF4\x90\x80\x80", false},        // above U+10FFFF
      {"\xC3", false},                    // cut off
      {"\x80", false},                    // lone continuation byte
      {"\xE2\x82", false},
      {"eight by\xC3\xA9tes and more ascii", true},
      {"12345678\xC3", false},           // cut off right after a run of ASCII
      {"1234567\xC3\xA9", true},
      {"abcdefgh12345678\xFF", false},
      {std::string("a\0b", 3), true},
      {std::string(100, 'a') + "\xC3", false},   // cut off past the first 64-byte block
      {std::string(63, 'a') + "\xE2\x82\xAC", true},  // a sequence across two blocks
      {std::string(63, 'a') + "\xED\xBF\xBF", false},
  };
  for (const auto& c : cases) {
    std::string hex;
    for (unsigned char byte : c.bytes) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    EXPECT_EQ(model::is_valid_utf8(c.bytes), c.valid) << hex;
  }
}

// The whole-text check and the sequence-by-sequence one the writer uses must agree on every text.
TEST(Utf8, WholeTextCheckAgreesWithSequenceWalk) {
  std::mt19937 random(7);
  const unsigned char pieces[] = {'a', 0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF,
                                  0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x9F, 0x8F, 0x90};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 140, 'x');
    for (auto& byte : text)
      if (random() % 16 == 0) byte = static_cast<char>(pieces[random() % sizeof pieces]);
    bool walked = true;
    for (std::size_t i = 0; i < text.size() && walked;) {
      std::size_t maximal = 1;
      const std::size_t n = model::utf8_sequence(std::string_view(text).substr(i), &maximal);
      walked = n != 0;
      i += n;
    }
    ASSERT_EQ(model::is_valid_utf8(text), walked) << "round " << round;
  }
}

}  // namespace
}  // namespace qm::test
