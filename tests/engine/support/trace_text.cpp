#include "support/trace_text.hpp"

#include <algorithm>
#include <sstream>

namespace qm::test {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  bool quoted = false;
  bool any = false;
  const auto flush = [&] {
    if (any) parts.push_back(part);
    part.clear();
    any = false;
  };
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
      if (separator != ' ') part += c;
    } else if (c == separator && !quoted) {
      flush();
    } else if (c == ' ' && !quoted && separator != ' ' && !any) {
      continue;  // leading space
    } else {
      part += c;
      any = true;
    }
  }
  flush();
  for (std::string& p : parts) {
    while (!p.empty() && p.back() == ' ' && separator != ' ') p.pop_back();
  }
  return parts;
}

std::string diff(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::ostringstream out;
  const std::size_t n = std::max(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(nothing)";
    const std::string got = i < actual.size() ? actual[i] : "(nothing)";
    out << (want == got ? "    " : "  ! ") << want << (want == got ? "" : "   but got   " + got) << "\n";
  }
  return out.str();
}

}  // namespace qm::test
