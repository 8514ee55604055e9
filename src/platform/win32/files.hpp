#pragma once
// The folders-and-files port on Windows: the roaming application-data folder, and file calls that
// flush before a rename and replace the target in one step.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files_port.hpp"

namespace qm::platform::win32 {

class Win32Files : public FilesPort {
 public:
  // `flush` false leaves out FlushFileBuffers, for measuring what the flush costs.
  explicit Win32Files(bool flush = true) : flush_(flush) {}

  std::filesystem::path user_data_root() override;
  FileStatus create_folders(const std::filesystem::path& folder) override;
  FileStatus write_file_flushed(const std::filesystem::path& file, std::string_view text) override;
  FileStatus replace_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FileStatus copy_file_new(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::optional<std::string> read_file(const std::filesystem::path& file, FileStatus* status = nullptr) override;

 private:
  bool flush_;
};

}  // namespace qm::platform::win32
