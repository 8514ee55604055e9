// Decoding and encoding a large macro list: 1,000 macros of 20 steps each.
#include <string>

#include <benchmark/benchmark.h>

#include "model/macro_json.hpp"

namespace {

using qm::model::Action;
using qm::model::MacroDef;
using qm::model::MacroList;
using qm::model::Trigger;

MacroList large_list() {
  MacroList list;
  list.reserve(1000);
  for (std::uint32_t m = 0; m < 1000; ++m) {
    MacroDef macro{"macro-" + std::to_string(m) + "-3f9a2c71", "Macro number " + std::to_string(m),
                   m % 3 == 0 ? std::nullopt : std::optional<Trigger>(Trigger{m % 2 ? "key" : "mouse", 65 + m % 26}),
                   m % 2 ? "toggle" : "hold", {}};
    for (std::uint32_t a = 0; a < 20; ++a) {
      switch (a % 5) {
        case 0: macro.actions.push_back(Action{"keyDown", 65 + a, std::nullopt, std::nullopt}); break;
        case 1: macro.actions.push_back(Action{"delay", std::nullopt, std::nullopt, 25 + a}); break;
        case 2: macro.actions.push_back(Action{"keyUp", 65 + a - 2, std::nullopt, std::nullopt}); break;
        case 3: macro.actions.push_back(Action{"mouseDown", std::nullopt, 1 + a % 5, std::nullopt}); break;
        default: macro.actions.push_back(Action{"mouseUp", std::nullopt, 1 + a % 5, std::nullopt}); break;
      }
    }
    list.push_back(std::move(macro));
  }
  return list;
}

void DecodePrettyText(benchmark::State& state) {
  const std::string text = qm::model::encode_macro_list_pretty(large_list());
  for (auto _ : state) {
    auto decoded = qm::model::decode_macro_list(text);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodePrettyText)->Unit(benchmark::kMillisecond);

void DecodeCompactText(benchmark::State& state) {
  const std::string text = qm::model::encode_macro_list_compact(large_list());
  for (auto _ : state) {
    auto decoded = qm::model::decode_macro_list(text);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeCompactText)->Unit(benchmark::kMillisecond);

// The command argument: a value the shell has parsed already (parsing is not timed).
void DecodeParsedValue(benchmark::State& state) {
  const std::string text = qm::model::encode_macro_list_compact(large_list());
  const nlohmann::json value = nlohmann::json::parse(text);
  for (auto _ : state) {
    auto decoded = qm::model::decode_macro_list(value);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeParsedValue)->Unit(benchmark::kMillisecond);

void EncodePretty(benchmark::State& state) {
  const MacroList list = large_list();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = qm::model::encode_macro_list_pretty(list);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(EncodePretty)->Unit(benchmark::kMillisecond);

void EncodeCompact(benchmark::State& state) {
  const MacroList list = large_list();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = qm::model::encode_macro_list_compact(list);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(EncodeCompact)->Unit(benchmark::kMillisecond);

// The library's own route, through a tree of the value, for comparison.
void EncodePrettyThroughLibraryDump(benchmark::State& state) {
  const MacroList list = large_list();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = qm::model::encode_pretty(qm::model::to_json(list));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(EncodePrettyThroughLibraryDump)->Unit(benchmark::kMillisecond);

void ParseTextIntoLibraryTree(benchmark::State& state) {
  const std::string text = qm::model::encode_macro_list_pretty(large_list());
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseTextIntoLibraryTree)->Unit(benchmark::kMillisecond);

}  // namespace
