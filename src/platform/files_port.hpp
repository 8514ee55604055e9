#pragma once
// The folders-and-files port: the per-user data folder's root and the few file operations storage needs.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qm::platform {

class FilesPort {
 public:
  virtual ~FilesPort() = default;
  // The folder that per-user application data goes in (Windows: the roaming application-data
  // folder; Linux: $XDG_DATA_HOME, else ~/.local/share). Empty when it cannot be obtained.
  virtual std::filesystem::path user_data_root() = 0;
  // Creates a folder and its missing parents; an existing folder is no error.
  virtual bool create_folders(const std::filesystem::path& folder) = 0;
  // Creates or truncates the file, writes all of `text`, flushes it to the device, closes it.
  virtual bool write_file_flushed(const std::filesystem::path& file, std::string_view text) = 0;
  // Renames `from` over `to`, replacing an existing `to`.
  virtual bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Copies `from` over `to`, replacing an existing `to`.
  virtual bool copy_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // The whole content of a file, or nothing when it cannot be opened or read. The string keeps at
  // least kReadRoom bytes of spare capacity beyond the content, so that a parser that reads
  // ahead of a text's end can read it where it lies.
  virtual std::optional<std::string> read_file(const std::filesystem::path& file) = 0;
  static constexpr std::size_t kReadRoom = 64;

  // Serialises this process's work on one file while the returned lock is held, so that two stores
  // of the same file never interleave their writes of its one temporary file.
  std::unique_lock<std::mutex> lock_file(const std::filesystem::path& file) {
    std::mutex* file_mutex;
    {
      std::lock_guard lock(file_locks_mutex_);
      auto& slot = file_locks_[file];
      if (!slot) slot = std::make_unique<std::mutex>();
      file_mutex = slot.get();
    }
    return std::unique_lock(*file_mutex);
  }

 private:
  std::mutex file_locks_mutex_;
  std::map<std::filesystem::path, std::unique_ptr<std::mutex>> file_locks_;
};

}  // namespace qm::platform
