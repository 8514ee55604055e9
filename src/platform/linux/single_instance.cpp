#include "platform/linux/single_instance.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace qm::platform::linux_port {
namespace {

// The name's UTF-8 form; a lone surrogate makes the name unusable.
bool to_utf8(std::u16string_view name, std::string& out) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

}  // namespace

std::string LinuxSingleInstance::x_server_of(const std::string& display) {
  char* host = nullptr;
  int number = 0, screen = 0;
  if (display.empty() || !xcb_parse_display(display.c_str(), &host, &number, &screen)) return display;
  std::string name = host ? host : "";
  std::free(host);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "unix" || name == "localhost" || name == "127.0.0.1" || name == "::1" || name == "[::1]") name.clear();
  return name + ":" + std::to_string(number);
}

std::string LinuxSingleInstance::session_scope() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return std::to_string(getuid()) + "/" + x_server_of(display);
  display = std::getenv("WAYLAND_DISPLAY");
  return std::to_string(getuid()) + "/" + (display != nullptr ? display : "");
}

bool LinuxSingleInstance::acquire(std::u16string_view name) {
  while (!name.empty() && name.back() == u'\0') name.remove_suffix(1);
  std::string utf8;
  if (name.empty() || !to_utf8(name, utf8)) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!scope_.empty()) {
    // A display name can be long; past the address's room its hash keeps sessions apart.
    std::string scope = "/" + scope_;
    if (utf8.size() + scope.size() + 1 > sizeof(address.sun_path)) scope = "/" + std::to_string(std::hash<std::string>{}(scope_));
    utf8 += scope;
  }
  // An abstract name starts with a NUL byte and is not a file; it needs no clean-up.
  if (utf8.size() + 1 > sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path + 1, utf8.data(), utf8.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + utf8.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    close(fd);
    return false;
  }
  // Held until the process ends: the descriptor is deliberately never closed.
  return true;
}

}  // namespace qm::platform::linux_port
