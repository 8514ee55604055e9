#pragma once
// A page call as every shell receives it: the message {"cmd": name, "args": argsJsonText} that the
// page's transport posts. Read here once for all shells; the argument text itself is handed on
// unread, so that the command reads it in its one pass (shell/command_arguments.hpp).
#include <string>
#include <string_view>
#include <variant>

namespace qm::shell {

struct PageCall {
  std::string name;
  std::string args_json;  // the argument text as the page sent it; "{}" when it sent none
};

// The call, or the refusal text. Refused: a message that is not one JSON object with a string
// "cmd", an "args" that is not a string, and argument text that is plainly no object (it does not
// begin with "{"). Whether the argument text is well-formed is found by the command that reads it.
std::variant<PageCall, std::string> parse_page_call(std::string_view message);

}  // namespace qm::shell
