#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace qm::shell::gtk {

bool MainThread::post(std::function<void()> work) const {
  auto* boxed = new std::function<void()>(std::move(work));
  // One priority for every request: GLib dispatches idle sources of equal priority in the order
  // they were added, which keeps the requests in order.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

}  // namespace qm::shell::gtk
