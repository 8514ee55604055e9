#include "shell/command_arguments.hpp"

namespace qm::shell {

std::string command_not_found_error(std::string_view command) {
  return "command \"" + std::string(command) + "\" not found";
}

std::string command_not_allowed_error(std::string_view command, std::string_view window_label) {
  return "command \"" + std::string(command) + "\" not allowed on window \"" + std::string(window_label) + "\"";
}

std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid argument \"" + std::string(key) + "\" of command \"" + std::string(command) +
         "\": " + std::string(reason);
}

std::variant<const nlohmann::json*, std::string> find_argument(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return "the arguments are " + describe_json_type(args) + ", not an object";
  auto member = args.find(key);
  if (member == args.end()) return "missing required key " + std::string(key);
  return &*member;
}

ArgumentRead<bool> read_bool(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  return "expected a boolean, found " + describe_json_type(value);
}

std::string describe_json_type(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::binary: return "binary data";
    case nlohmann::json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

}  // namespace qm::shell
