// Decoding and encoding a macro list of 20-step macros: 1,000 of them, and the scale from 10 to
// 10,000 for decoding. References in the same run: the streaming reader alone (what decoding cost
// before the fast reader went in front of it), nlohmann's bare parse (its lexer and parser with a
// handler that keeps nothing) and simdjson's bare parse of the same text into its parsed view,
// which is the floor of the fast reader.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "model/json_parsers.hpp"
#include "model/macro_json.hpp"

namespace {

using qm::model::Action;
using qm::model::MacroDef;
using qm::model::MacroList;
using qm::model::Trigger;

MacroList large_list(std::uint32_t count = 1000) {
  MacroList list;
  list.reserve(count);
  for (std::uint32_t m = 0; m < count; ++m) {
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

// A handler that takes every event and keeps nothing.
struct NullSax {
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(std::int64_t) { return true; }
  bool number_unsigned(std::uint64_t) { return true; }
  bool number_float(double, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

template <bool Pretty>
void DecodeText(benchmark::State& state) {
  const MacroList list = large_list(static_cast<std::uint32_t>(state.range(0)));
  const std::string text = Pretty ? qm::model::encode_macro_list_pretty(list) : qm::model::encode_macro_list_compact(list);
  for (auto _ : state) {
    auto decoded = qm::model::decode_macro_list(text);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeText<true>)->Name("DecodePrettyText")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeText<false>)->Name("DecodeCompactText")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

// The same with parsers kept between reads, as the program reads (the shell keeps them).
template <bool Pretty>
void DecodeTextKeptParsers(benchmark::State& state) {
  const MacroList list = large_list(static_cast<std::uint32_t>(state.range(0)));
  const std::string text = Pretty ? qm::model::encode_macro_list_pretty(list) : qm::model::encode_macro_list_compact(list);
  qm::model::JsonParsers parsers;
  for (auto _ : state) {
    auto decoded = qm::model::decode_macro_list(text, &parsers);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeTextKeptParsers<true>)->Name("DecodePrettyTextKeptParsers")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeTextKeptParsers<false>)->Name("DecodeCompactTextKeptParsers")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

// The same read where it lies with the on-demand parser, the text with the room a file's reader
// leaves past its end.
template <bool Pretty>
void DecodeTextInPlace(benchmark::State& state) {
  const MacroList list = large_list(static_cast<std::uint32_t>(state.range(0)));
  const std::string encoded = Pretty ? qm::model::encode_macro_list_pretty(list) : qm::model::encode_macro_list_compact(list);
  std::string text;
  text.reserve(encoded.size() + qm::model::kJsonPadding);
  text = encoded;
  qm::model::JsonParsers parsers;
  for (auto _ : state) {
    auto decoded = qm::model::decode_macro_list_in_place(text, &parsers);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeTextInPlace<true>)->Name("DecodePrettyTextInPlace")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeTextInPlace<false>)->Name("DecodeCompactTextInPlace")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

template <bool Pretty>
void StreamDecodeText(benchmark::State& state) {
  const MacroList list = large_list(static_cast<std::uint32_t>(state.range(0)));
  const std::string text = Pretty ? qm::model::encode_macro_list_pretty(list) : qm::model::encode_macro_list_compact(list);
  for (auto _ : state) {
    auto decoded = qm::model::stream_decode_macro_list(text);
    if (!decoded.ok()) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(StreamDecodeText<true>)->Name("StreamDecodePrettyText")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamDecodeText<false>)->Name("StreamDecodeCompactText")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

// simdjson's own parse with a fresh parser each time, as the fast reader does.
template <bool Pretty>
void SimdjsonParse(benchmark::State& state) {
  const MacroList list = large_list(static_cast<std::uint32_t>(state.range(0)));
  const std::string text = Pretty ? qm::model::encode_macro_list_pretty(list) : qm::model::encode_macro_list_compact(list);
  for (auto _ : state) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(SimdjsonParse<true>)->Name("SimdjsonParsePretty")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonParse<false>)->Name("SimdjsonParseCompact")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

void SimdjsonParseReused(benchmark::State& state) {
  const MacroList list = large_list(static_cast<std::uint32_t>(state.range(0)));
  const std::string text = qm::model::encode_macro_list_pretty(list);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(SimdjsonParseReused)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

template <bool Pretty>
void BareSaxParse(benchmark::State& state) {
  const MacroList list = large_list(static_cast<std::uint32_t>(state.range(0)));
  const std::string text = Pretty ? qm::model::encode_macro_list_pretty(list) : qm::model::encode_macro_list_compact(list);
  for (auto _ : state) {
    NullSax sax;
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &sax)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BareSaxParse<true>)->Name("BareSaxParsePretty")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSaxParse<false>)->Name("BareSaxParseCompact")->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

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
