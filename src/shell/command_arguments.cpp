#include "shell/command_arguments.hpp"

#include "model/parsed_json.hpp"

namespace qm::shell {

std::string_view CommandCall::args_text() const { return parsed_args ? parsed_args->value_text() : args_json; }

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

std::string parser_reason(const nlohmann::detail::exception& error) {
  std::string_view message = error.what();
  if (!message.empty() && message.front() == '[') {
    if (const auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  return std::string(message);
}

ArgumentRead<bool> read_bool(const CommandCall& call, std::string_view key) {
  BooleanReader reader;
  auto open = [&reader]() -> BooleanReader& { return reader; };
  if (auto refusal = read_argument(call, key, open)) return *refusal;
  return reader.value();
}

}  // namespace qm::shell
