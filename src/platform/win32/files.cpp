#include "platform/win32/files.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

namespace qm::platform::win32 {
namespace {

// An empty folder joined with a name gives a bare name, which Windows takes from the current folder.
std::wstring os_path(const std::filesystem::path& path) { return path.empty() ? L"." : path.wstring(); }

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Closes now and says whether closing worked.
  bool close() {
    const bool ok = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE handle_;
};

bool write_all(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, text.data(), chunk, &written, nullptr)) return false;
    text.remove_prefix(written);
  }
  return true;
}

// MinGW declares this class only for a Windows version number that no other header uses.
constexpr auto kFileRenameInfoExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx

// The retry for a rename that MoveFileExW refused with access denied (for example while another
// program has the target open): rename by handle with POSIX semantics, replacing the target.
bool rename_by_handle(const std::wstring& from, const std::wstring& to) {
  Handle source(CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!source.valid()) return false;
  const std::size_t name_bytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, to.c_str(), name_bytes);
  return SetFileInformationByHandle(source.get(), kFileRenameInfoExClass, info, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

std::filesystem::path Win32Files::user_data_root() {
  PWSTR folder = nullptr;
  std::filesystem::path root;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) root = folder;
  CoTaskMemFree(folder);
  return root;
}

bool Win32Files::create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  return std::filesystem::is_directory(folder, error);
}

bool Win32Files::write_file_flushed(const std::filesystem::path& file, std::string_view text) {
  Handle handle(CreateFileW(os_path(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return false;
  bool ok = write_all(handle.get(), text);
  // The data must be on the device before a rename makes this file the one that counts; otherwise a
  // crash soon after can leave the renamed file empty or full of zero bytes.
  if (ok && flush_) ok = FlushFileBuffers(handle.get()) != 0;
  return handle.close() && ok;
}

bool Win32Files::replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::wstring source = os_path(from);
  const std::wstring target = os_path(to);
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  // FileRenameInfoEx wants the full target path.
  std::error_code error;
  const auto absolute_target = std::filesystem::absolute(to, error);
  return rename_by_handle(source, error ? target : absolute_target.wstring());
}

bool Win32Files::copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return CopyFileExW(os_path(from).c_str(), os_path(to).c_str(), nullptr, nullptr, nullptr, 0) != 0;
}

std::optional<std::string> Win32Files::read_file(const std::filesystem::path& file) {
  Handle handle(CreateFileW(os_path(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return std::nullopt;
  // Only a file on disk: a pipe, a console or another device in its place could block the read for
  // ever, and counts as a file that cannot be read.
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return std::nullopt;
  // Read straight into a buffer of the file's size, with one byte of room beyond it: a file that
  // has grown since its size was taken fills that byte and is read on to its end. The reader's room
  // lies past that byte, never filled here, and stays when the content is cut to what was read.
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle.get(), &size)) return std::nullopt;
  const std::size_t expected = static_cast<std::size_t>(std::max<LONGLONG>(size.QuadPart, 0)) + 1;
  std::string content(expected + kReadRoom, '\0');
  content.resize(expected);
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(2 * content.size());
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - filled, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle.get(), content.data() + filled, chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    filled += got;
  }
  // A file that grew past its room was read into a larger buffer: give that one its room too.
  if (content.capacity() - filled < kReadRoom) content.resize(filled + kReadRoom, '\0');
  content.resize(filled);
  return content;
}

}  // namespace qm::platform::win32
