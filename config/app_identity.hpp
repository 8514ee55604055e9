#pragma once
// Who the program is. The identifier also names the per-user data folder, so it never changes
// between builds: stored macros are found again by it.
#include <cstdint>
#include <string_view>

namespace qm::config {

inline constexpr std::string_view kProductName = "Quenloria Macros";
// The version as text and as its three numbers; change them together.
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::uint32_t kVersionMajor = 1;
inline constexpr std::uint32_t kVersionMinor = 0;
inline constexpr std::uint32_t kVersionPatch = 0;
inline constexpr std::string_view kIdentifier = "com.quenloria.macros";
inline constexpr std::string_view kPackageName = "quenloria-macros";
inline constexpr std::string_view kAuthors = "Quenloria";

}  // namespace qm::config
