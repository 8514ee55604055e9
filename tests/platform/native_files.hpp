#pragma once
// What the tests on the real file system share: a temporary folder, whole-file reads and writes
// past the port, and the platform's own files port.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/files.hpp"
namespace qm::test {
using NativeFilesPort = platform::win32::Win32Files;
}
#else
#include "platform/linux/files.hpp"
namespace qm::test {
using NativeFilesPort = platform::linux_port::LinuxFiles;
}
#endif

namespace qm::test {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("qm-app-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void write_bytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qm::test
