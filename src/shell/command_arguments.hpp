#pragma once
// Reading a page call's named arguments, and the shell's own refusal texts.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"

namespace qm::shell {

// A value read from the call, or the text of the shell's refusal.
template <typename T>
using ArgumentRead = std::variant<T, std::string>;

// The answer to a call that no handler took; it names the command. Every shell answers with it.
std::string command_not_found_error(std::string_view command);

// The answer to a window query that the calling window is not granted.
std::string command_not_allowed_error(std::string_view command, std::string_view window_label);

// The answer to a call whose argument was refused: names the key and the command and ends with the
// reader's reason.
std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason);

// Finds member `key` of the call's argument object. Nothing but the reason when it is missing or
// when the arguments are not an object.
std::variant<const nlohmann::json*, std::string> find_argument(const nlohmann::json& args, std::string_view key);

// Reads member `key` with `reader`, a function from the member's JSON value to ArgumentRead<T>
// (the value, or the reason it was refused).
template <typename T, typename Reader>
ArgumentRead<T> read_argument(const CommandCall& call, std::string_view key, Reader&& reader) {
  auto found = find_argument(call.args, key);
  if (auto* reason = std::get_if<std::string>(&found)) return invalid_argument_error(call.name, key, *reason);
  ArgumentRead<T> read = std::forward<Reader>(reader)(*std::get<const nlohmann::json*>(found));
  if (auto* reason = std::get_if<std::string>(&read)) return invalid_argument_error(call.name, key, *reason);
  return read;
}

// A JSON boolean, true or false; every other value is refused.
ArgumentRead<bool> read_bool(const nlohmann::json& value);

// The JSON type of a value in words, for refusal reasons ("a string", "null").
std::string describe_json_type(const nlohmann::json& value);

}  // namespace qm::shell
