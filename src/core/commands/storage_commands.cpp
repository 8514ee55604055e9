#include "core/commands/storage_commands.hpp"

#include "engine/engine_operations.hpp"
#include "model/json_parsers.hpp"
#include "model/macro_json.hpp"
#include "core/storage/data_folder.hpp"
#include "core/storage/json_store.hpp"
#include "core/storage/load_from_disk.hpp"

namespace qm::core {

// Each body holds the lock of the file it stores for its engine step as well as its file step, so
// that overlapping calls leave the engine and the disk with the same last value.

namespace {

std::string answer_text(const StoredState& answer) {
  const std::string corrupt_copy = answer.corrupt_copy ? path_text(*answer.corrupt_copy) : std::string();
  const std::string kept_path = answer.kept_file ? path_text(answer.kept_file->file) : std::string();
  const std::string kept_reason = answer.kept_file ? answer.kept_file->reason : std::string();
  // The room of the whole text, so that it is written once and not moved as it grows.
  constexpr std::size_t kMembers = 96;  // the keys, the settings and the brackets
  const std::size_t room = model::macro_list_text_room(answer.macros, model::JsonLayout::compact, 1) + kMembers +
                           model::json_string_size(corrupt_copy) + model::json_string_size(kept_path) +
                           model::json_string_size(kept_reason);
  model::JsonTextWriter out(model::JsonLayout::compact, room);
  out.begin_object();
  out.key("macros");
  model::write_macro_list(out, answer.macros);
  out.key("settings");
  model::write_settings(out, answer.settings);
  if (answer.corrupt_copy) {
    out.key("corruptCopy");
    out.string(corrupt_copy);
  }
  if (answer.kept_file) {
    out.key("keptFile");
    out.begin_object();
    out.key("path");
    out.string(kept_path);
    out.key("reason");
    out.string(kept_reason);
    out.end_object();
  }
  out.end_object();
  return out.take();
}

// After a list larger than the kept parsers serve, what the call freed goes back to the system: the
// records of the list it replaced lie inside the heap, which keeps them otherwise. Smaller lists
// leave their memory for the next call.
void give_back_after(const shell::AppHandle& app, std::size_t text_size) {
  if (text_size <= model::JsonParsers::kLargestKept) return;
  if (auto* memory = app.platform().memory) memory->give_back_free_memory();
}

}  // namespace

std::optional<std::string> save_macros(const shell::AppHandle& app, model::MacroList macros) {
  auto& files = *app.platform().files;
  const auto folder = resolve_data_folder(files);
  // The text is made first so that the list itself can be handed to the engine, not a copy.
  const std::string text = model::encode_macro_list_pretty(macros);
  auto serialised = files.lock_file(folder / kMacrosFile);
  if (auto engine = engine::ENGINE.get()) {
    engine::stop_all_running(*engine);
    engine::set_macro_list(*engine, std::move(macros));
  }
  // The engine has the list whatever becomes of the file, so the macros work while the file is behind.
  auto stored = store_json_file(files, folder, kMacrosBaseName, text);
  give_back_after(app, text.size());
  return stored;
}

std::optional<std::string> set_snap_tap(const shell::AppHandle& app, bool on) {
  auto& files = *app.platform().files;
  const auto folder = resolve_data_folder(files);
  auto serialised = files.lock_file(folder / kSettingsFile);
  if (auto engine = engine::ENGINE.get()) engine::set_snap_tap_flag(*engine, on);
  return store_json_file(files, folder, kSettingsBaseName, model::encode_settings_pretty(model::AppSettings{on}));
}

std::string load_state(const shell::AppHandle& app) {
  auto& files = *app.platform().files;
  const auto folder = resolve_data_folder(files);
  // Always macros before settings, as every caller takes them, so no two calls wait on each other.
  auto macros_serialised = files.lock_file(folder / kMacrosFile);
  auto settings_serialised = files.lock_file(folder / kSettingsFile);
  StoredState stored = load_from_disk(files, folder, &app.shell().json_parsers());
  // The answer is written first, so that the engine gets the list itself rather than a copy.
  std::string answer = answer_text(stored);
  if (auto engine = engine::ENGINE.get()) {
    engine::set_macro_list(*engine, std::move(stored.macros));
    engine::set_snap_tap_flag(*engine, stored.settings.snapTap);
  }
  give_back_after(app, answer.size());
  return answer;
}

}  // namespace qm::core
