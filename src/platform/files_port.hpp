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

// How one file step ended. `failure` is empty when it worked, else the system's own reason in
// words ("permission denied"); `step` then names the part that failed, so that the user can be told
// what did not happen.
struct FileStatus {
  std::string failure;
  std::string step;
  // Nothing is at that path (or a folder on the way to it is missing).
  bool missing = false;
  // The step would have replaced a file that exists, and was not to.
  bool exists = false;

  bool ok() const { return failure.empty(); }
};

class FilesPort {
 public:
  virtual ~FilesPort() = default;
  // The folder that per-user application data goes in (Windows: the roaming application-data
  // folder; Linux: $XDG_DATA_HOME, else ~/.local/share). Empty when it cannot be obtained.
  virtual std::filesystem::path user_data_root() = 0;
  // Creates a folder and its missing parents; an existing folder is no error.
  virtual FileStatus create_folders(const std::filesystem::path& folder) = 0;
  // Creates or truncates the file, writes all of `text`, flushes it to the device, closes it.
  virtual FileStatus write_file_flushed(const std::filesystem::path& file, std::string_view text) = 0;
  // Renames `from` over `to`, replacing an existing `to`.
  virtual FileStatus replace_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Copies `from` to `to` byte for byte and flushes the copy. An existing `to` is never replaced:
  // the status then says `exists`.
  virtual FileStatus copy_file_new(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // The whole content of a file, or nothing when it cannot be opened or read (`status`, when given,
  // then says why, and whether the file is simply missing). The string keeps at least kReadRoom
  // bytes of spare capacity beyond the content, so that a parser that reads ahead of a text's end
  // can read it where it lies.
  virtual std::optional<std::string> read_file(const std::filesystem::path& file, FileStatus* status = nullptr) = 0;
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

  // A file that this process must leave as it is, because what it holds could not be kept aside
  // first: every store of it is refused with the reason given here, until it is released. Changed
  // by whoever holds lock_file(file), so that no store slips in between a read and its verdict.
  void hold_file(const std::filesystem::path& file, std::string reason) {
    std::lock_guard lock(file_locks_mutex_);
    held_files_[file] = std::move(reason);
  }
  void release_file(const std::filesystem::path& file) {
    std::lock_guard lock(file_locks_mutex_);
    held_files_.erase(file);
  }
  // Why the file is held, or nothing when it is not.
  std::optional<std::string> held_reason(const std::filesystem::path& file) {
    std::lock_guard lock(file_locks_mutex_);
    const auto held = held_files_.find(file);
    if (held == held_files_.end()) return std::nullopt;
    return held->second;
  }

 private:
  std::mutex file_locks_mutex_;
  std::map<std::filesystem::path, std::unique_ptr<std::mutex>> file_locks_;
  std::map<std::filesystem::path, std::string> held_files_;
};

}  // namespace qm::platform
