#include "platform/linux/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform::linux_port {
namespace {

// An empty path is the current folder, as a bare file name would be.
const char* os_path(const std::filesystem::path& path, std::string& keep) {
  keep = path.empty() ? std::string(".") : path.string();
  return keep.c_str();
}

// The system's reason in words, as a clause: "permission denied", "no space left on device".
std::string reason_of(int error) {
  std::string reason = std::generic_category().message(error);
  // Only a capital that starts a word in lower case is lowered, so that "I/O error" stays as it is.
  if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z')
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

// A FIFO, a device or a socket where a file should be.
constexpr const char* kNotARegularFile = "not a regular file";

FileStatus failed(std::string step, int error) {
  FileStatus status;
  status.failure = reason_of(error);
  status.step = std::move(step);
  status.missing = error == ENOENT || error == ENOTDIR;
  status.exists = error == EEXIST;
  return status;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool close_checked(int fd) {
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  return ::close(fd) == 0 || errno == EINTR;
}

// Opens a regular file for writing: created or truncated, or with `fresh` created only when no file
// of that name exists. Non-blocking, so that a FIFO in its place fails at once instead of waiting
// for a reader while the caller holds the file's lock. -1 with `status` set when it cannot.
int open_for_writing(const std::filesystem::path& file, bool fresh, FileStatus& status) {
  std::string keep;
  const int flags = O_WRONLY | O_CREAT | (fresh ? O_EXCL : O_TRUNC) | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(os_path(file, keep), flags, 0644);
  if (fd < 0) {
    status = failed("creating", errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    status = failed("creating", EINVAL);
    status.failure = kNotARegularFile;
    return -1;
  }
  return fd;
}

// Writes all of `text` to an open file, flushes it when asked and closes it; says which part failed.
FileStatus write_and_close(int fd, std::string_view text, bool flush) {
  FileStatus status;
  if (!write_all(fd, text)) status = failed("writing", errno);
  // The data must be on the device before a rename makes this file the one that counts; otherwise a
  // crash soon after can leave the renamed file empty.
  else if (flush && ::fsync(fd) != 0) status = failed("flushing", errno);
  if (!close_checked(fd) && status.ok()) status = failed("closing", errno);
  return status;
}

}  // namespace

std::filesystem::path xdg_data_root(const char* xdg_data_home, const char* home) {
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (xdg_data_home && xdg_data_home[0] == '/') return xdg_data_home;
  if (home && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share";
  return {};
}

std::filesystem::path LinuxFiles::user_data_root() {
  return xdg_data_root(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

FileStatus LinuxFiles::create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error && !std::filesystem::is_directory(folder, error) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
  if (error) return failed("creating the folder", error.value());
  return {};
}

FileStatus LinuxFiles::write_file_flushed(const std::filesystem::path& file, std::string_view text) {
  FileStatus status;
  const int fd = open_for_writing(file, false, status);
  if (fd < 0) return status;
  return write_and_close(fd, text, flush_);
}

bool flush_folder(const std::filesystem::path& folder) {
  std::string keep;
  const int fd = ::open(os_path(folder, keep), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return close_checked(fd) && ok;
}

FileStatus LinuxFiles::replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string keep_from, keep_to;
  if (::rename(os_path(from, keep_from), os_path(to, keep_to)) != 0) return failed("renaming", errno);
  // The rename lives in the folder's entries: until they reach the device, a power cut can bring
  // back the old file. The rename itself has happened, so a failed flush does not undo the success.
  if (flush_) (void)flush_folder(to.parent_path());
  return {};
}

FileStatus LinuxFiles::copy_file_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileStatus status;
  auto source = read_file(from, &status);
  if (!source) return status;
  const int fd = open_for_writing(to, true, status);
  if (fd < 0) return status;
  // The copy is what keeps the content once the original is replaced: it is flushed like a store.
  status = write_and_close(fd, *source, flush_);
  if (!status.ok()) {
    // Made by this call alone (it did not exist), so a part of a copy is not left behind.
    std::string keep;
    ::unlink(os_path(to, keep));
  }
  return status;
}

std::optional<std::string> LinuxFiles::read_file(const std::filesystem::path& file, FileStatus* status) {
  FileStatus ignored;
  FileStatus& result = status ? *status : ignored;
  result = {};
  std::string keep;
  // Non-blocking, so that a FIFO in the file's place does not wait for a writer at the open; only a
  // regular file is then read (a FIFO, a device or a folder counts as a file that cannot be read).
  const int fd = ::open(os_path(file, keep), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result = failed("opening", errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    const bool folder = info.st_mode != 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    result = failed("opening", folder ? EISDIR : error);
    if (!folder) result.failure = kNotARegularFile;
    return std::nullopt;
  }
  // Read straight into a buffer of the file's size, with one byte of room beyond it: a file that
  // has grown since its size was taken fills that byte and is read on to its end. The reader's room
  // lies past that byte, never filled here, and stays when the content is cut to what was read.
  const std::size_t expected = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1;
  std::string content(expected + kReadRoom, '\0');
  content.resize(expected);
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(2 * content.size());
    const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      result = failed("reading", errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // A file that grew past its room was read into a larger buffer: give that one its room too.
  if (content.capacity() - filled < kReadRoom) content.resize(filled + kReadRoom, '\0');
  content.resize(filled);
  ::close(fd);
  return content;
}

}  // namespace qm::platform::linux_port
