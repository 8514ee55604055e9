#pragma once
// simdjson's parsers with their memory, kept between reads (model/parsed_json.hpp reads with them).
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace simdjson::dom {
class parser;
}

namespace qm::model {

// simdjson's on-demand parser (model/parsed_json.hpp), which reads a text where it lies.
struct OnDemandParser;

// How many bytes past a text's end the on-demand parser may read: a buffer that keeps this much
// spare capacity beyond its text is read in place, with no padded copy.
inline constexpr std::size_t kJsonPadding = 64;

// simdjson's parsers, kept between reads by whoever reads often, so that a read takes the memory of
// an earlier one rather than fresh pages from the system: a parser's buffers are some fourteen
// times its largest text, and touching fresh pages costs more than the parse itself. Any thread
// takes one and gives it back; a few are kept, and none that was sized for a text above the bound.
class JsonParsers {
 public:
  // How many idle parsers are kept (a page call's message and a stored file may be read at once),
  // and the largest text one may have been sized for. The memory a parser keeps grows with the
  // largest text it has read: a list of 1,000 macros of 20 steps (about 2 MB as a file, 1 MB as a
  // page's message) stays warm, while one of 10,000 (21 MB) would leave some 100 MB behind for a
  // program that sits in the background all day.
  static constexpr std::size_t kKept = 2;
  static constexpr std::size_t kLargestKept = 4 * 1024 * 1024;

  JsonParsers();
  ~JsonParsers();
  JsonParsers(const JsonParsers&) = delete;
  JsonParsers& operator=(const JsonParsers&) = delete;

  struct GiveBack {
    JsonParsers* home = nullptr;
    void operator()(simdjson::dom::parser* parser) const;
    void operator()(OnDemandParser* parser) const;
  };
  using Lease = std::unique_ptr<simdjson::dom::parser, GiveBack>;
  using OnDemandLease = std::unique_ptr<OnDemandParser, GiveBack>;

  // An idle parser, or a fresh one when none is idle: of each kind, kept apart.
  Lease take();
  OnDemandLease take_on_demand();

  // A parser of either kind for whoever keeps none (a fresh one, freed when let go).
  static Lease fresh();
  static OnDemandLease fresh_on_demand();

 private:
  void give_back(simdjson::dom::parser* parser);
  void give_back(OnDemandParser* parser);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<simdjson::dom::parser>> idle_;
  std::vector<std::unique_ptr<OnDemandParser>> idle_on_demand_;
};

}  // namespace qm::model
