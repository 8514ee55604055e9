#include "platform/linux/files.hpp"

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
  std::string keep;
  const int fd = ::open(os_path(file, keep), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write_all(fd, text);
  // The data must be on the device before a rename makes this file the one that counts; otherwise a
  // crash soon after can leave the renamed file empty.
  if (ok && flush_) ok = ::fsync(fd) == 0;
  return close_checked(fd) && ok;
}

bool LinuxFiles::replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string keep_from, keep_to;
  return ::rename(os_path(from, keep_from), os_path(to, keep_to)) == 0;
}

bool LinuxFiles::copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto source = read_file(from);
  if (!source) return false;
  std::string keep;
  const int fd = ::open(os_path(to, keep), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write_all(fd, *source);
  return close_checked(fd) && ok;
}

std::optional<std::string> LinuxFiles::read_file(const std::filesystem::path& file) {
  std::string keep;
  const int fd = ::open(os_path(file, keep), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

}  // namespace qm::platform::linux_port
