#pragma once
// The pieces every text trace of the engine's tests shares: cutting a trace into its parts, and
// showing expected against actual line by line when they differ.
#include <string>
#include <vector>

namespace qm::test {

// Splits at `separator` outside double quotes and trims spaces; words (split at spaces) lose their
// quotes, other parts keep them.
std::vector<std::string> split(const std::string& text, char separator);

// One line per position: the same lines indented, a differing one marked with ! and both texts.
std::string diff(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

}  // namespace qm::test
