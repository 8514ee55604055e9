#pragma once
// The program's synthetic input records: keys by scan code, mouse buttons by the button table, each
// marked with the own-input tag and sent one record per call.
#include <cstdint>
#include <optional>

#include "platform/input_port.hpp"

namespace qm::engine {

enum class Press : bool { Up = false, Down = true };

// Keys whose scan code the system must receive with the extended flag.
bool is_extended_key(std::uint32_t vk);

// The record for a button from 1 (left) to 5 (X2); nothing for any other number.
std::optional<platform::MouseInput> mouse_button_record(std::uint32_t button, Press press);
platform::KeyboardInput key_record(std::uint32_t vk, std::uint32_t scan_code, Press press);

void send_key(platform::InputPort& input, std::uint32_t vk, Press press);
void send_mouse_button(platform::InputPort& input, std::uint32_t button, Press press);

}  // namespace qm::engine
