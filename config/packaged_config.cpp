#include "config/packaged_config.hpp"

#include <charconv>
#include <stdexcept>

#include "config/app_identity.hpp"
#include "config/window_icon.hpp"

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
  return {shell::Grant{
      {"hud", "main"},
      {"plugin:window|title", "plugin:window|is_maximized", "plugin:window|is_focused", "plugin:window|is_visible",
       "plugin:window|is_decorated", "plugin:window|is_resizable"},
  }};
}

std::optional<shell::PackagedConfig::Package> parse_version(std::string_view text) {
  shell::PackagedConfig::Package p;
  std::string_view core = text.substr(0, text.find_first_of("-+"));
  std::string_view rest = text.substr(core.size());
  if (!rest.empty() && rest.front() == '-') {
    std::string_view pre = rest.substr(1, rest.find('+') == std::string_view::npos ? rest.npos : rest.find('+') - 1);
    if (pre.empty()) return std::nullopt;
    p.pre = std::string(pre);
    rest = rest.substr(1 + pre.size());
  }
  if (!rest.empty()) {
    if (rest.size() == 1) return std::nullopt;
    p.build = std::string(rest.substr(1));
  }
  std::uint32_t* parts[] = {&p.major, &p.minor, &p.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t end = i < 2 ? core.find('.') : core.size();
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    std::string_view number = core.substr(0, end);
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), *parts[i]);
    if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
    core = i < 2 ? core.substr(end + 1) : std::string_view{};
  }
  return p;
}

shell::PackagedConfig build_generated_context(shell::AssetTable assets) {
  shell::PackagedConfig config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.windows = {main_window_options()};
  config.assets = std::move(assets);
  config.window_icon = load_window_icon(config.assets);
  auto package = parse_version(kVersion);
  if (!package) throw std::logic_error("the version is not a version number");
  config.package = *package;
  config.package.name = std::string(kProductName);
  config.package.description = std::string(kProductName);
  config.package.authors = std::string(kAuthors);
  config.package.package_name = std::string(kPackageName);
  config.grants = page_grants();
  return config;
}

}  // namespace qm::config
