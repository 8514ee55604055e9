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
#include <cwctype>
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

// The system's reason in words, as a clause: "access is denied", in the system's language.
std::string reason_of(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty()) return "error " + std::to_string(error);
  // Only a capital that starts a word in lower case is lowered, so that "I/O" stays as it is.
  if (wide.size() > 1 && iswupper(wide[0]) && iswlower(wide[1])) wide[0] = towlower(wide[0]);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string reason(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), reason.data(), bytes, nullptr, nullptr);
  return reason;
}

FileStatus failed(std::string step, DWORD error) {
  FileStatus status;
  status.failure = reason_of(error);
  status.step = std::move(step);
  status.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  status.exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  return status;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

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
// 0 when it worked, else the error.
DWORD rename_by_handle(const std::wstring& from, const std::wstring& to) {
  Handle source(CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!source.valid()) return GetLastError();
  const std::size_t name_bytes = to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, to.c_str(), name_bytes);
  if (SetFileInformationByHandle(source.get(), kFileRenameInfoExClass, info, static_cast<DWORD>(buffer.size())))
    return 0;
  return GetLastError();
}

// Writes all of `text` to an open file, flushes it when asked and closes it; says which part failed.
FileStatus write_and_close(Handle& handle, std::string_view text, bool flush) {
  FileStatus status;
  if (!write_all(handle.get(), text)) status = failed("writing", GetLastError());
  // The data must be on the device before a rename makes this file the one that counts; otherwise a
  // crash soon after can leave the renamed file empty or full of zero bytes.
  else if (flush && !FlushFileBuffers(handle.get())) status = failed("flushing", GetLastError());
  if (!handle.close() && status.ok()) status = failed("closing", GetLastError());
  return status;
}

}  // namespace

std::filesystem::path Win32Files::user_data_root() {
  PWSTR folder = nullptr;
  std::filesystem::path root;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) root = folder;
  CoTaskMemFree(folder);
  return root;
}

FileStatus Win32Files::create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  const std::wstring path = os_path(folder);
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (is_folder(path)) return {};
    return failed("creating the folder", ERROR_ALREADY_EXISTS);  // a file of that name
  }
  if (const auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
    if (auto status = create_folders(parent); !status.ok()) return status;
  }
  if (!CreateDirectoryW(path.c_str(), nullptr) && !(GetLastError() == ERROR_ALREADY_EXISTS && is_folder(path)))
    return failed("creating the folder", GetLastError());
  return {};
}

FileStatus Win32Files::write_file_flushed(const std::filesystem::path& file, std::string_view text) {
  Handle handle(CreateFileW(os_path(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return failed("creating", GetLastError());
  return write_and_close(handle, text, flush_);
}

FileStatus Win32Files::replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::wstring source = os_path(from);
  const std::wstring target = os_path(to);
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  const DWORD refused = GetLastError();
  if (refused != ERROR_ACCESS_DENIED) return failed("renaming", refused);
  // FileRenameInfoEx wants the full target path.
  std::error_code error;
  const auto absolute_target = std::filesystem::absolute(to, error);
  const DWORD retry = rename_by_handle(source, error ? target : absolute_target.wstring());
  if (retry == 0) return {};
  auto status = failed("renaming", refused);
  status.failure += "; retried by handle: " + reason_of(retry);
  return status;
}

FileStatus Win32Files::copy_file_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::wstring target = os_path(to);
  if (!CopyFileExW(os_path(from).c_str(), target.c_str(), nullptr, nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS)) {
    // A target that is there already says so whatever else is wrong: the caller then tries another name.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return failed("copying", ERROR_FILE_EXISTS);
    return failed("copying", GetLastError());
  }
  // The copy is what keeps the content once the original is replaced: it is flushed like a store.
  FileStatus status;
  Handle copy(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.valid()) status = failed("flushing", GetLastError());
  else if (flush_ && !FlushFileBuffers(copy.get())) status = failed("flushing", GetLastError());
  if (copy.valid() && !copy.close() && status.ok()) status = failed("closing", GetLastError());
  // Made by this call alone (it did not exist), so a copy that may not be whole is not left behind.
  if (!status.ok()) DeleteFileW(target.c_str());
  return status;
}

std::optional<std::string> Win32Files::read_file(const std::filesystem::path& file, FileStatus* status) {
  FileStatus ignored;
  FileStatus& result = status ? *status : ignored;
  result = {};
  const std::wstring path = os_path(file);
  Handle handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    result = failed("opening", GetLastError());
    // A folder is refused as access denied, which would send the user looking at permissions.
    if (is_folder(path)) result.failure = "is a directory";
    return std::nullopt;
  }
  // Only a file on disk: a pipe, a console or another device in its place could block the read for
  // ever, and counts as a file that cannot be read.
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
    result = failed("opening", ERROR_INVALID_FUNCTION);
    result.failure = "not a regular file";
    return std::nullopt;
  }
  // Read straight into a buffer of the file's size, with one byte of room beyond it: a file that
  // has grown since its size was taken fills that byte and is read on to its end. The reader's room
  // lies past that byte, never filled here, and stays when the content is cut to what was read.
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle.get(), &size)) {
    result = failed("reading", GetLastError());
    return std::nullopt;
  }
  const std::size_t expected = static_cast<std::size_t>(std::max<LONGLONG>(size.QuadPart, 0)) + 1;
  std::string content(expected + kReadRoom, '\0');
  content.resize(expected);
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(2 * content.size());
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - filled, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle.get(), content.data() + filled, chunk, &got, nullptr)) {
      result = failed("reading", GetLastError());
      return std::nullopt;
    }
    if (got == 0) break;
    filled += got;
  }
  // A file that grew past its room was read into a larger buffer: give that one its room too.
  if (content.capacity() - filled < kReadRoom) content.resize(filled + kReadRoom, '\0');
  content.resize(filled);
  return content;
}

}  // namespace qm::platform::win32
