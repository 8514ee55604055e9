#pragma once
// The application identifier: names the data folder and is part of the packaged configuration.
// The same in every build, so that every build finds the user's macros.
#include <string_view>

namespace qm::app {

inline constexpr std::string_view APP_IDENTIFIER = "com.quenloria.macros";

}  // namespace qm::app
