#pragma once
// The payloads of the events sent to the pages, written by the one JSON writer in the compact
// layout. Writing never fails: a text that is not UTF-8 is written with U+FFFD in its place.
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::model {

// "macro-state": {"id":…,"running":…}
std::string macro_state_payload(std::string_view id, bool running);
// "cps": {"l":…,"r":…}
std::string cps_payload(std::uint32_t left, std::uint32_t right);
// "bind-captured": {"cancelled":…,"kind":…,"code":…}
std::string bind_captured_payload(bool cancelled, std::string_view kind, std::uint32_t code);

}  // namespace qm::model
