#pragma once
// Serves the application's own scheme from the asset table.
#include <webkit2/webkit2.h>

#include "shell/application.hpp"

namespace qm::shell::gtk {

// `assets` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace qm::shell::gtk
