#include "config/packaged_config.hpp"

#include "config/app_identity.hpp"
#include "config/window_icon.hpp"
#include "shell/page_contract.hpp"

namespace qm::config {

shell::WindowOptions main_window_options() {
  shell::WindowOptions main;
  main.label = "main";
  main.page = "index.html";
  main.title = std::string(kProductName);
  main.width = 1100;
  main.height = 720;
  main.min_width = 960;
  main.min_height = 640;
  main.centered = true;
  main.focused = true;
  main.visible = true;
  main.decorations = false;
  main.transparent = true;
  main.shadow = true;
  main.skip_taskbar = false;
  main.theme = shell::Theme::Dark;
  main.file_drop = false;
  main.zoom_hotkeys = false;
  main.autofill = true;
  return main;
}

std::vector<shell::Grant> page_grants() {
  // Every read-only window query, to both windows; no command that changes a window exists.
  return {shell::Grant{{"hud", "main"}, {shell::kWindowQueries.begin(), shell::kWindowQueries.end()}}};
}

shell::PackagedConfig build_generated_context(shell::AssetTable assets) {
  shell::PackagedConfig config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.windows = {main_window_options()};
  config.assets = std::move(assets);
  config.window_icon = load_window_icon(config.assets);
  config.package.major = kVersionMajor;
  config.package.minor = kVersionMinor;
  config.package.patch = kVersionPatch;
  config.package.name = std::string(kProductName);
  config.package.description = std::string(kProductName);
  config.package.authors = std::string(kAuthors);
  config.package.package_name = std::string(kPackageName);
  config.grants = page_grants();
  return config;
}

}  // namespace qm::config
