#pragma once
// What the app benchmarks share: macros of 20 steps each, and a data folder with a headless shell and
// a published engine state for one run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "engine/engine_operations.hpp"
#include "core/commands/invoke_handler.hpp"
#include "core/main_window_close.hpp"
#include "model/macro_model.hpp"
#ifdef _WIN32
#include "platform/win32/files.hpp"
#include "platform/win32/memory.hpp"
#else
#include "platform/linux/files.hpp"
#include "platform/linux/memory_reuse.hpp"
#endif
#include "shell/headless/headless_shell.hpp"

namespace qm::bench {

namespace fs = std::filesystem;

#ifdef _WIN32
using SystemFiles = platform::win32::Win32Files;
using SystemMemory = platform::win32::Win32Memory;
#else
using SystemFiles = platform::linux_port::LinuxFiles;
using SystemMemory = platform::linux_port::LinuxMemory;
#endif

class RootedFiles : public SystemFiles {
 public:
  RootedFiles(fs::path root, bool flush) : SystemFiles(flush), root_(std::move(root)) {}
  fs::path user_data_root() override { return root_; }

 private:
  fs::path root_;
};

inline model::MacroList make_macros(std::int64_t count = 1000) {
  model::MacroList list;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) {
    model::MacroDef macro{"macro-" + std::to_string(i), "Macro number " + std::to_string(i), model::Trigger{"key", 0x41 + i % 26},
                          i % 2 ? "toggle" : "hold", {}};
    for (std::uint32_t step = 0; step < 20; ++step) {
      switch (step % 4) {
        case 0: macro.actions.push_back({"keyDown", 0x41 + step, std::nullopt, std::nullopt}); break;
        case 1: macro.actions.push_back({"delay", std::nullopt, std::nullopt, 15 + step}); break;
        case 2: macro.actions.push_back({"keyUp", 0x41 + step, std::nullopt, std::nullopt}); break;
        default: macro.actions.push_back({"mouseDown", std::nullopt, 1, std::nullopt}); break;
      }
    }
    list.push_back(std::move(macro));
  }
  return list;
}

// The data folder goes under the system's temporary folder, or QM_BENCH_DIR; the ports are the
// program's own files and memory.
struct Setup {
  explicit Setup(bool flush = false)
      : root(base() / ("qm-app-bench-" + std::to_string(std::random_device{}()))),
        files(root, flush),
        shell(shell::Callbacks{nullptr, core::on_main_window_event, core::invoke_handler},
              platform::Platform{nullptr, nullptr, nullptr, &files, &memory}) {
    auto channel = engine::make_input_channel();
    engine::ENGINE.set(std::make_shared<engine::EngineState>(shell.handle(), std::move(channel.tx)));
  }
  ~Setup() {
    (void)engine::ENGINE.take();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  static fs::path base() {
    const char* dir = std::getenv("QM_BENCH_DIR");
    return dir && *dir ? fs::path(dir) : fs::temp_directory_path();
  }
  fs::path root;
  SystemMemory memory;  // the program's own, so that a large call gives back what it freed
  RootedFiles files;
  shell::headless::HeadlessShell shell;
};

}  // namespace qm::bench
