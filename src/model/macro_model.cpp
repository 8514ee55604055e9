#include "model/macro_model.hpp"

namespace qm::model {

// The records own all their data, so a copy is already deep; these name the places that rely on it.
MacroDef clone_macro_def(const MacroDef& macro) { return macro; }

MacroList clone_macro_list(const MacroList& list) {
  MacroList copy;
  copy.reserve(list.size());
  for (const auto& macro : list) copy.push_back(clone_macro_def(macro));
  return copy;
}

}  // namespace qm::model
