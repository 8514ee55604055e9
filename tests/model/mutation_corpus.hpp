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

// Which of a seed's mutants a differential test reads: every one, or every n-th (n returned here)
// where the environment's QM_MUTANTS_PERCENT names a share (1 to 99). The mutants are made all the
// same, so a share reads a subset of the very texts a whole run reads. The sanitizer suite reads a
// share once the plain build has read them all: the same reads cost many times more under a
// sanitizer. Checks that the corpus reaches both sides of a reader hold for the whole corpus only.
int mutant_stride();

// One to three random edits of `text`: bytes deleted, inserted, replaced or repeated, a number
// swapped for one at an edge, a minus sign or an escape put in, the text cut short.
std::string mutate(const std::string& text, std::mt19937& random);

}  // namespace qm::model::testing
