#pragma once
// The folders-and-files port on Linux: the XDG data folder, POSIX file calls, fsync before a rename
// and of the folder after it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files_port.hpp"

namespace qm::platform::linux_port {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither is usable.
// Either argument may be null (the variable is not set).
std::filesystem::path xdg_data_root(const char* xdg_data_home, const char* home);

// Flushes a folder's entries (a rename done in it) to the device. False when it cannot.
bool flush_folder(const std::filesystem::path& folder);

class LinuxFiles : public FilesPort {
 public:
  // `flush` false leaves out the fsyncs, for measuring what the flush costs.
  explicit LinuxFiles(bool flush = true) : flush_(flush) {}

  std::filesystem::path user_data_root() override;
  FileStatus create_folders(const std::filesystem::path& folder) override;
  FileStatus write_file_flushed(const std::filesystem::path& file, std::string_view text) override;
  FileStatus replace_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FileStatus copy_file_new(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::optional<std::string> read_file(const std::filesystem::path& file, FileStatus* status = nullptr) override;

 private:
  bool flush_;
};

}  // namespace qm::platform::linux_port
