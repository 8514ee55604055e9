#pragma once
// What the parsers that JsonParsers keeps are sized for, seen from outside: every kept parser of a
// kind is taken, one more beside them (always a fresh one), and all are given back in the order
// they were taken, so the same parsers are kept afterwards.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "model/json_parsers.hpp"
#include "model/parsed_json.hpp"

namespace qm::test {

struct KeptParsers {
  std::size_t warm = 0;     // kept parsers that have memory: sized for some text
  std::size_t largest = 0;  // the longest text one of them is sized for
};

template <typename Lease, typename Capacity>
KeptParsers look_at_kept(Lease (model::JsonParsers::*take)(), model::JsonParsers& parsers, Capacity capacity) {
  std::vector<Lease> leases;
  KeptParsers kept;
  for (std::size_t i = 0; i < model::JsonParsers::kKept + 1; ++i) {
    leases.push_back((parsers.*take)());
    const std::size_t size = capacity(*leases.back());
    kept.warm += size > 0;
    kept.largest = std::max(kept.largest, size);
  }
  for (Lease& lease : leases) lease.reset();
  return kept;
}

inline KeptParsers kept_dom_parsers(model::JsonParsers& parsers) {
  return look_at_kept(&model::JsonParsers::take, parsers, [](const auto& parser) { return parser.capacity(); });
}

inline KeptParsers kept_on_demand_parsers(model::JsonParsers& parsers) {
  return look_at_kept(&model::JsonParsers::take_on_demand, parsers,
                      [](const model::OnDemandParser& parser) { return parser.parser.capacity(); });
}

// The longest text a kept parser of either kind is sized for.
inline std::size_t largest_kept_parser(model::JsonParsers& parsers) {
  return std::max(kept_dom_parsers(parsers).largest, kept_on_demand_parsers(parsers).largest);
}

}  // namespace qm::test
