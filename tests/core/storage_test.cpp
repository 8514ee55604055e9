// The data folder, storing a file through its temporary name, and the two storing commands.
#include <algorithm>
#include <thread>

#include "app_fixture.hpp"
#include "core/commands/storage_commands.hpp"
#include "model/macro_json.hpp"
#include "core/storage/data_folder.hpp"
#include "core/storage/json_store.hpp"

namespace qm::test {
namespace {

using nlohmann::json;

class Storage : public AppTest {};

TEST_F(Storage, DataFolderIsTheRootJoinedWithTheIdentifier) {
  EXPECT_EQ(core::resolve_data_folder(*shell.handle().platform().files), data_root / "com.quenloria.macros");
  RootedFiles rootless{fs::path()};
  EXPECT_EQ(core::resolve_data_folder(rootless), fs::path());  // files then land in the current folder
}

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

}  // namespace
}  // namespace qm::test
