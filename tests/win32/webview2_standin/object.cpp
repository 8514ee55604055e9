#include "object.hpp"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace standin {
namespace {

struct Registry {
  std::mutex lock;
  std::set<Tracked*> live;
  std::map<std::string, int> counts;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: objects may outlive static destruction
  return *r;
}

}  // namespace

Tracked::Tracked(const char* kind) : thread_(GetCurrentThreadId()) {
  auto& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  name_ = std::string(kind) + "#" + std::to_string(++r.counts[kind]);
  r.live.insert(this);
}

Tracked::~Tracked() {
  auto& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.live.erase(this);
}

HRESULT Tracked::check_thread(const char* method) const {
  DWORD caller = GetCurrentThreadId();
  if (caller == thread_) return S_OK;
  log_fault("wrong-thread " + name_ + " " + method + " called on t" + std::to_string(caller) + ", belongs to t" +
            std::to_string(thread_));
  return RPC_E_WRONG_THREAD;
}

void report_live_objects(bool process_ending) {
  auto& r = registry();
  // Threads that held the lock may have been ended by the system already.
  std::unique_lock<std::mutex> hold(r.lock, std::try_to_lock);
  log_line(std::string("DETACH ") + (process_ending ? "process-exit" : "unload") + " live=" +
           std::to_string(r.live.size()));
  for (Tracked* t : r.live) {
    std::string reason = t->leak_reason();
    if (!reason.empty())
      log_fault("leak " + t->name() + " refs=" + std::to_string(t->references()) + ": " + reason);
    else
      log_line("LIVE " + t->name() + " refs=" + std::to_string(t->references()));
  }
}

std::string format_arg(const wchar_t* text) { return text ? json_text(utf8(text)) : "null"; }
std::string format_arg(wchar_t* text) { return format_arg(static_cast<const wchar_t*>(text)); }
std::string format_arg(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}
std::string format_arg(const POINT& p) { return "{" + std::to_string(p.x) + "," + std::to_string(p.y) + "}"; }
std::string format_arg(const COREWEBVIEW2_COLOR& c) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "argb(%u,%u,%u,%u)", c.A, c.R, c.G, c.B);
  return buffer;
}
std::string format_arg(const EventRegistrationToken& t) { return "token " + std::to_string(t.value); }
std::string format_arg(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

}  // namespace standin
