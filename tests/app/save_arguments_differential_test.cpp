// "save_macros" reads its list with the fast reader where it is sure and with the streaming reader
// otherwise: on many mutated argument texts, whatever the fast reader answers must be what the
// streaming reader reads from the same text.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/fast_record_reader.hpp"
#include "model/record_reader.hpp"
#include "mutation_corpus.hpp"
#include "shell/command_arguments.hpp"

namespace qm::core {
namespace {

struct Streamed {
  std::optional<std::string> refusal;
  model::MacroList macros;
};

Streamed stream_read(const std::string& args) {
  shell::CommandCall call;
  call.name = "save_macros";
  call.args_json = args;
  Streamed out;
  model::RecordReader reader(out.macros);
  auto open = [&reader]() -> model::RecordReader& { return reader; };
  out.refusal = shell::read_argument(call, "macros", open);
  return out;
}

TEST(SaveArgumentsDifferential, TheFastReaderAnswersOnlyWhatTheStreamingReaderReads) {
  std::vector<std::string> seeds{R"({"macros":[]})", R"({"x":[1,{"macros":2}],"macros":[],"y":null})",
                                 R"({"macros":[],"macros":[]})", R"({})", R"([])", R"({"macros":{}})"};
  for (const auto& list : model::testing::macro_list_seeds()) seeds.push_back("{\"macros\":" + list + "}");
  std::mt19937 random(15);
  int texts = 0, fast = 0, accepted = 0;
  for (const auto& seed : seeds) {
    for (int i = 0; i <= 1500; ++i) {
      const std::string text = i == 0 ? seed : model::testing::mutate(seed, random);
      ++texts;
      const Streamed streamed = stream_read(text);
      if (!streamed.refusal) ++accepted;
      if (auto quick = model::fast_read_macro_list_member(text, "macros")) {
        ++fast;
        ASSERT_FALSE(streamed.refusal) << text << "\n" << *streamed.refusal;
        ASSERT_EQ(*quick, streamed.macros) << text;
      }
    }
  }
  EXPECT_GT(fast, texts / 50) << texts << " texts";
  EXPECT_GT(accepted, fast) << texts << " texts";
}

}  // namespace
}  // namespace qm::core
