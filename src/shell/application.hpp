#pragma once
// What the program hands to a shell to become an application: its callbacks, the packaged
// configuration with the embedded page assets, and the operating-system ports.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command.hpp"
#include "shell/window.hpp"

namespace qm::shell {

// The page files, keyed by absolute URL path ("/index.html"); each one brotli stream.
struct AssetTable {
  struct Entry {
    std::string_view path;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
  };
  std::vector<Entry> entries;
  const Entry* find(std::string_view path) const {
    for (const auto& e : entries)
      if (e.path == path) return &e;
    return nullptr;
  }
};

// Four bytes per pixel, red, green, blue, alpha; rows top to bottom without gaps.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Which built-in shell commands a window's page may call. The program's own commands are never checked.
struct Grant {
  std::vector<std::string> windows;   // exact labels
  std::vector<std::string> commands;  // built-in commands granted to those windows
};

struct PackagedConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowOptions> windows;  // created when the event loop starts
  std::optional<RgbaImage> window_icon;
  std::vector<Grant> grants;
  struct Package {
    std::string name, description, authors, package_name;
    std::uint32_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
  } package;
  AssetTable assets;
};

struct Callbacks {
  // Called once on the main thread when the event loop starts, after the configured windows exist.
  // A fatal start-up error is thrown.
  std::function<void(AppHandle)> setup;
  // Called on the main thread for every event of every window.
  std::function<void(AppHandle, std::string_view label, const WindowEvent&)> window_event;
  // Called on the main thread for every page call; returns false when the name is not a command
  // (the shell then answers with its command-not-found error).
  std::function<bool(CommandCall&)> invoke;
};

}  // namespace qm::shell
