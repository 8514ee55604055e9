#pragma once
// Physical input from outside the Windows session. The driver cannot reach the X display itself, so
// it asks the script that runs it: it prints "XDO <n> <xdotool arguments>" on its standard output and
// waits until the script, having run xdotool, creates the file "ack-<n>" in the shared work folder.
#include <string>

namespace qm::e2e {

class OutsideInput {
 public:
  explicit OutsideInput(std::wstring work_folder) : folder_(std::move(work_folder)) {}
  // Returns false when the script did not answer in time.
  bool xdotool(const std::string& arguments);

 private:
  std::wstring folder_;
  unsigned next_ = 1;
};

}  // namespace qm::e2e
