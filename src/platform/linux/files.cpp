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

// Creates or truncates a regular file. Non-blocking, so that a FIFO in its place fails at once
// instead of waiting for a reader while the caller holds the file's lock.
int open_for_writing(const std::filesystem::path& file) {
  std::string keep;
  const int fd = ::open(os_path(file, keep), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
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

bool LinuxFiles::create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  return std::filesystem::is_directory(folder, error);
}

bool LinuxFiles::write_file_flushed(const std::filesystem::path& file, std::string_view text) {
  const int fd = open_for_writing(file);
  if (fd < 0) return false;
  bool ok = write_all(fd, text);
  // The data must be on the device before a rename makes this file the one that counts; otherwise a
  // crash soon after can leave the renamed file empty.
  if (ok && flush_) ok = ::fsync(fd) == 0;
  return close_checked(fd) && ok;
}

bool flush_folder(const std::filesystem::path& folder) {
  std::string keep;
  const int fd = ::open(os_path(folder, keep), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return close_checked(fd) && ok;
}

bool LinuxFiles::replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string keep_from, keep_to;
  if (::rename(os_path(from, keep_from), os_path(to, keep_to)) != 0) return false;
  // The rename lives in the folder's entries: until they reach the device, a power cut can bring
  // back the old file. The rename itself has happened, so a failed flush does not undo the success.
  if (flush_) (void)flush_folder(to.parent_path());
  return true;
}

bool LinuxFiles::copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto source = read_file(from);
  if (!source) return false;
  const int fd = open_for_writing(to);
  if (fd < 0) return false;
  const bool ok = write_all(fd, *source);
  return close_checked(fd) && ok;
}

std::optional<std::string> LinuxFiles::read_file(const std::filesystem::path& file) {
  std::string keep;
  // Non-blocking, so that a FIFO in the file's place does not wait for a writer at the open; only a
  // regular file is then read (a FIFO, a device or a folder counts as a file that cannot be read).
  const int fd = ::open(os_path(file, keep), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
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
