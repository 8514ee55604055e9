#include "lib/commands/storage_commands.hpp"

#include "engine/engine_operations.hpp"
#include "model/macro_json.hpp"
#include "lib/storage/data_folder.hpp"
#include "lib/storage/json_store.hpp"
#include "lib/storage/load_from_disk.hpp"

namespace qm::core {

// Each body holds the lock of the file it stores for its engine step as well as its file step, so
// that overlapping calls leave the engine and the disk with the same last value.

std::string to_compact_json(const LoadStateAnswer& answer) {
  return "{\"macros\":" + model::encode_macro_list_compact(answer.macros) +
         ",\"settings\":" + model::encode_settings_compact(answer.settings) + "}";
}

void save_macros(const shell::AppHandle& app, const model::MacroList& macros) {
  auto& files = *app.platform().files;
  const auto folder = resolve_data_folder(files);
  auto serialised = files.lock_file(folder / kMacrosFile);
  if (auto engine = engine::ENGINE.get()) {
    engine::stop_all_running(*engine);
    engine::set_macro_list(*engine, model::MacroList(macros));
  }
  (void)files.create_folders(folder);  // a failure shows as a failed write, which is dropped too
  store_json_file(files, folder, kMacrosBaseName, model::encode_macro_list_pretty(macros));
}

void set_snap_tap(const shell::AppHandle& app, bool on) {
  auto& files = *app.platform().files;
  const auto folder = resolve_data_folder(files);
  auto serialised = files.lock_file(folder / kSettingsFile);
  if (auto engine = engine::ENGINE.get()) engine::set_snap_tap_flag(*engine, on);
  (void)files.create_folders(folder);
  store_json_file(files, folder, kSettingsBaseName, model::encode_settings_pretty(model::AppSettings{on}));
}

LoadStateAnswer load_state(const shell::AppHandle& app) {
  auto& files = *app.platform().files;
  const auto folder = resolve_data_folder(files);
  // Always macros before settings, as every caller takes them, so no two calls wait on each other.
  auto macros_serialised = files.lock_file(folder / kMacrosFile);
  auto settings_serialised = files.lock_file(folder / kSettingsFile);
  StoredState stored = load_from_disk(files, folder);
  if (auto engine = engine::ENGINE.get()) {
    engine::set_macro_list(*engine, model::MacroList(stored.macros));
    engine::set_snap_tap_flag(*engine, stored.settings.snapTap);
  }
  return LoadStateAnswer{std::move(stored.macros), stored.settings};
}

}  // namespace qm::core
