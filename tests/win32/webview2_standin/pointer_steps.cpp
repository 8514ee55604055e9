#include "pointer_steps.hpp"

#include <sstream>
#include <utility>
#include <vector>

namespace standin {
namespace {

std::vector<std::pair<std::string, POINT>> edge_points(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  UINT dpi = GetDpiForWindow(window);
  if (!dpi) dpi = USER_DEFAULT_SCREEN_DPI;
  const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const LONG l = r.left + 1, t = r.top + 1, rr = r.right - 2, b = r.bottom - 2;
  return {{"left", {l, cy}},         {"right", {rr, cy}},        {"top", {cx, t}},
          {"bottom", {cx, b}},       {"top-left", {l, t}},       {"top-right", {rr, t}},
          {"bottom-left", {l, b}},   {"bottom-right", {rr, b}},  {"centre", {cx, cy}},
          // Inside the page's header (56 logical pixels high), left of its buttons.
          {"header", {r.left + MulDiv(300, dpi, 96), r.top + MulDiv(28, dpi, 96)}}};
}

std::vector<std::pair<std::string, POINT>> grid_points(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  std::vector<std::pair<std::string, POINT>> points;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const LONG x = r.left + (r.right - 1 - r.left) * i / 4, y = r.top + (r.bottom - 1 - r.top) * j / 4;
      points.push_back({"p" + std::to_string(i) + std::to_string(j), {x, y}});
    }
  return points;
}

std::string title_of(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return utf8(text);
}

std::string class_of(HWND window) {
  wchar_t text[256] = {};
  GetClassNameW(window, text, 256);
  return utf8(text);
}

}  // namespace

std::optional<bool> run_pointer_step(const std::string& verb, WebView* v, const std::string& alias,
                                     const std::string& rest, double waited, std::string& failure) {
  HWND window = v->parent;
  if (verb == "drag-region") {
    RECT r{};
    std::istringstream in(rest);
    Controller* c = controller_of(v);
    if (!(in >> r.left >> r.top >> r.right >> r.bottom)) failure = "drag-region wants four numbers";
    else if (!c || !c->child) failure = "the view has no child window to mark";
    else c->child->add_drag_region(r);
    return true;
  }
  if (verb == "hit-test") {
    auto points = rest == "grid" ? grid_points(window) : edge_points(window);
    for (const auto& [name, at] : points) {
      HWND hit = WindowFromPoint(at);
      const LRESULT code = hit ? SendMessageW(hit, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) : 0;
      HWND root = hit ? GetAncestor(hit, GA_ROOT) : nullptr;
      log_line("HIT " + alias + " " + name + " x=" + std::to_string(at.x) + " y=" + std::to_string(at.y) +
               " class=" + json_text(class_of(hit)) + " root=" + json_text(title_of(root)) +
               " own=" + std::to_string(root == window) + " code=" + std::to_string(static_cast<long long>(code)));
    }
    return true;
  }
  if (verb == "drag") {
    static int requests = 0;
    static int current = 0;
    if (current == 0) {
      std::istringstream in(rest);
      std::string point;
      long dx = 0, dy = 0;
      if (!(in >> point >> dx >> dy)) {
        failure = "drag wants a point and two numbers";
        return true;
      }
      std::optional<POINT> from;
      for (const auto& [name, at] : edge_points(window))
        if (name == point) from = at;
      if (!from) {
        failure = "no point " + point;
        return true;
      }
      current = ++requests;
      log_line("DRAG " + std::to_string(current) + " " + std::to_string(from->x) + " " + std::to_string(from->y) + " " +
               std::to_string(from->x + dx) + " " + std::to_string(from->y + dy));
    }
    std::wstring done = wide(output_dir() + "\\drag-done-" + std::to_string(current));
    if (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES && waited < 20000) return false;
    if (waited >= 20000) failure = "the suite did not drag within 20 s";
    current = 0;
    return true;
  }
  if (verb == "measure") {
    RECT r{};
    GetWindowRect(window, &r);
    log_line("MEASURE " + alias + " " + rest + " rect=" + format_arg(r) + " size=" + std::to_string(r.right - r.left) +
             "x" + std::to_string(r.bottom - r.top) + " dpi=" + std::to_string(GetDpiForWindow(window)));
    return true;
  }
  return std::nullopt;
}

}  // namespace standin
