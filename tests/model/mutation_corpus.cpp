#include "mutation_corpus.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "model/macro_json.hpp"

namespace qm::model::testing {
namespace {

MacroList sample_list() {
  MacroList list;
  for (std::uint32_t m = 0; m < 3; ++m) {
    MacroDef macro{"id-" + std::to_string(m), m == 1 ? "Ünïcode \"quoted\" \\ name\n" : "Macro " + std::to_string(m),
                   m == 2 ? std::nullopt : std::optional<Trigger>(Trigger{m ? "mouse" : "key", m * 70}),
                   m ? "toggle" : "hold", {}};
    macro.actions.push_back(Action{"keyDown", 0, std::nullopt, std::nullopt});
    macro.actions.push_back(Action{"delay", std::nullopt, std::nullopt, 4294967295U});
    macro.actions.push_back(Action{"mouseUp", std::nullopt, 10, 7});
    list.push_back(std::move(macro));
  }
  return list;
}

// Texts that are likely to reach the fast reader's edges when mutated.
constexpr std::array<std::string_view, 14> kHandWritten{
    R"([])",
    R"([["a","b",null,"hold",[]]])",
    R"([["m1","n",["mouse",0],"TOGGLE",[["keyDown",65,null,null],{"type":"delay","ms":0},{"type":"keyDown","vk":65,"ms":5,"extra":"x"}]]])",
    R"([{"actions":[],"extra":{"x":[1,{"y":null}],"z":-0,"w":1e400},"mode":"toggle","trigger":{"code":70,"kind":"key","extra":1},"name":"","id":""}])",
    R"([{"id":"\"\\\/\b\f\n\r\t\u001b\u00e9\ud83d\ude00","name":"é😀","mode":"\u0000","actions":[]}])",
    R"([{"id":"a","name":"b","mode":"hold","actions":[{"type":"x","vk":0,"button":00,"ms":-0}]}])",
    R"([{"id":"a","name":"b","mode":"hold","actions":[{"type":"x","vk":4294967296,"button":18446744073709551616,"ms":1.0}]}])",
    R"([{"id":"a","name":"b","mode":"hold","actions":[],"x":1,"x":2}])",
    R"([{"id":"a","name":"b","mode":"hold","actions":[],"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"o":15,"p":16,"q":17,"a":0}])",
    R"([{"id":"a","name":"b","trigger":null,"trigger":{"kind":"key","code":1},"mode":"hold","actions":[]}])",
    R"([{"id":"a","name":"b","mode":"hold","actions":[],"s":"-0","t":[-0],"u":"\ud800x"}])",
    "[\n  {\n    \"id\": \"a\",\n    \"name\": \"b\",\n    \"trigger\": {\n      \"kind\": \"key\",\n      \"code\": 0\n    },\n    \"mode\": \"hold\",\n    \"actions\": []\n  }\n]",
    R"([{"id":"a","name":"b","mode":"hold","actions":[[ "keyUp" , 0 , null , null ]], "trigger" : [ "key" , 0 ] }])",
    R"([{"id":"a","name":"b","mode":"hold","actions":[],"deep":[[[[[[[[[[{"a":[[[[]]]]}]]]]]]]]]]}])",
};

// Bytes worth putting in: JSON's own, the number's, escapes, UTF-8 leads and continuations, a
// byte-order mark's first byte, NUL and other control bytes.
constexpr std::string_view kAlphabet =
    "{}[]\",:-+.eE0123456789\\/ubfnrt \t\n\r\x00\x01\x1f\x7f\xc3\xa9\xed\xa0\x80\xef\xbb\xbf\xf4\x90\xff"
    "aluesx";

constexpr std::array<std::string_view, 16> kNumbers{
    "0",  "-0",  "00", "-1", "1.0", "1e2", "4294967295", "4294967296", "18446744073709551615", "18446744073709551616",
    "9223372036854775807", "9223372036854775808", "-9223372036854775809", "1e400", "0.0", "07"};

constexpr std::array<std::string_view, 10> kInserts{"-", "\\u0000", "\\ud800", "\\udc00\\ud800", "\\u00e9", "\"\"",
                                                    "null", "[]", "{}", "\xef\xbb\xbf"};

std::size_t pick(std::mt19937& random, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

}  // namespace

std::vector<std::string> macro_list_seeds() {
  std::vector<std::string> seeds(kHandWritten.begin(), kHandWritten.end());
  const MacroList list = sample_list();
  seeds.push_back(encode_macro_list_pretty(list));
  seeds.push_back(encode_macro_list_compact(list));
  return seeds;
}

std::vector<std::string> settings_seeds() {
  return {R"({"snapTap":true})", "{\n  \"snapTap\": false\n}", "[true]", R"({"theme":"dark","snapTap":true,"n":-0})",
          R"({"snapTap":true,"snapTap":false})", R"( [ false ] )"};
}

int mutant_stride() {
  const char* percent = std::getenv("QM_MUTANTS_PERCENT");
  const int share = percent == nullptr ? 100 : std::atoi(percent);
  return share < 1 || share >= 100 ? 1 : std::max(1, 100 / share);
}

std::string mutate(const std::string& original, std::mt19937& random) {
  std::string text = original;
  const std::size_t edits = 1 + pick(random, 3);
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t at = text.empty() ? 0 : pick(random, text.size() + 1);
    switch (pick(random, 8)) {
      case 0:  // delete a byte
        if (at < text.size()) text.erase(at, 1);
        break;
      case 1:  // insert a byte
        text.insert(at, 1, kAlphabet[pick(random, kAlphabet.size())]);
        break;
      case 2:  // replace a byte
        if (at < text.size()) text[at] = kAlphabet[pick(random, kAlphabet.size())];
        break;
      case 3: {  // repeat a span (a member or an element twice, most often)
        if (at >= text.size()) break;
        const std::size_t length = 1 + pick(random, std::min<std::size_t>(24, text.size() - at));
        text.insert(at, text.substr(at, length));
        break;
      }
      case 4: {  // swap the number at or after `at` for one at an edge
        const auto first = text.find_first_of("0123456789", at);
        if (first == std::string::npos) break;
        const auto last = text.find_first_not_of("0123456789", first);
        const std::size_t begin = first > 0 && text[first - 1] == '-' ? first - 1 : first;
        text.replace(begin, (last == std::string::npos ? text.size() : last) - begin, kNumbers[pick(random, kNumbers.size())]);
        break;
      }
      case 5:  // put in a minus sign, an escape or a small value
        text.insert(at, kInserts[pick(random, kInserts.size())]);
        break;
      case 6:  // cut the text short
        text.resize(at);
        break;
      default: {  // swap two bytes
        if (text.size() < 2) break;
        std::swap(text[pick(random, text.size())], text[pick(random, text.size())]);
        break;
      }
    }
  }
  return text;
}

}  // namespace qm::model::testing
