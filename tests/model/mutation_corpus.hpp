#pragma once
// Texts for differential tests of the readers: seeds in the records' shapes (both forms, both
// layouts, numbers at their edges, escapes, skipped members) and random byte-level mutations of
// them that tend to land on the places where two readers could disagree.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qm::model::testing {

// Macro-list texts, well-formed and in the records' shapes (a few with one fault of their own).
std::vector<std::string> macro_list_seeds();
// Settings texts.
std::vector<std::string> settings_seeds();

// How many mutants of each seed a differential test reads: `full`, or the share of it that the
// environment's QM_MUTANTS_PERCENT names (1 to 100). The sanitizer suite reads a share once the plain
// build has read them all; the same mutations cost many times more under a sanitizer.
int mutants_per_seed(int full);

// One to three random edits of `text`: bytes deleted, inserted, replaced or repeated, a number
// swapped for one at an edge, a minus sign or an escape put in, the text cut short.
std::string mutate(const std::string& text, std::mt19937& random);

}  // namespace qm::model::testing
