#pragma once
// The one UTF-8 check of the program: what the files must be, and what the writer lets through.
#include <cstddef>
#include <string_view>

namespace qm::model {

// Length of the well-formed UTF-8 sequence at the start of `s` (1 for ASCII), or 0 when it is not
// one: an overlong form, a surrogate, a value above U+10FFFF, a stray or cut-off byte. On 0,
// `*maximal` is the length of its longest valid prefix (at least 1), which is replaced as a whole.
std::size_t utf8_sequence(std::string_view s, std::size_t* maximal);

// Well-formed UTF-8 from end to end.
bool is_valid_utf8(std::string_view bytes);

}  // namespace qm::model
