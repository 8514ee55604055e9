#pragma once
// The command handler: matches a page call by its exact name and runs it as one task.
#include "shell/command.hpp"

namespace qm::core {

// Takes the call over and returns true when its name is one of the seven commands; otherwise leaves
// the call unanswered and returns false (the shell then answers that the command does not exist).
bool invoke_handler(shell::CommandCall& call);

}  // namespace qm::core
