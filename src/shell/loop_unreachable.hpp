#pragma once
// A shell's windows' thread can no longer take work (its loop has ended, or the hand-over failed):
// what a loop's run_and_wait throws, so that a window call can answer as a failed call answers.
#include <stdexcept>

namespace qm::shell {

class LoopUnreachable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qm::shell
