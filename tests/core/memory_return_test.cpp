// A large list's memory goes back to the system once its call has ended: no parser sized for it is
// kept, and the heap is asked to give back what the call freed. A list that a kept parser serves
// leaves its memory for the next call.
#include "app_fixture.hpp"

#include "kept_parsers.hpp"
#include "model/json_parsers.hpp"
#include "model/macro_json.hpp"

namespace qm::test {
namespace {

using model::JsonParsers;

// A few macros with long names, so that the list's text is about `bytes` long.
model::MacroList list_of_about(std::size_t bytes) {
  model::MacroList list;
  for (int i = 0; i < 8; ++i)
    list.push_back(model::MacroDef{"m" + std::to_string(i), std::string(bytes / 8, 'n'), model::Trigger{"key", 0x41},
                                   "toggle", {{"keyDown", 0x41, std::nullopt, std::nullopt}}});
  return list;
}

// The message as the page sends it, read by the shell as the real shells read it.
std::string save_message(const model::MacroList& list) {
  return R"({"cmd":"save_macros","args":{"macros":)" + model::encode_macro_list_compact(list) + "}}";
}

TEST_F(AppTest, ALargeListKeepsNoParserAndGivesBackWhatItsCallFreed) {
  start_engine();
  const auto large = list_of_about(JsonParsers::kLargestKept + 64 * 1024);

  ASSERT_EQ(shell.call_message(save_message(large)), kNullAnswer);
  EXPECT_EQ(memory.asked.load(), 1) << "the save did not give back what it freed";
  EXPECT_LE(test::largest_kept_parser(shell.json_parsers()), JsonParsers::kLargestKept) << "a parser sized for the large list is kept";

  const auto answer = shell.call("load_state");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(memory.asked.load(), 2) << "the load did not give back what it freed";
  EXPECT_LE(test::largest_kept_parser(shell.json_parsers()), JsonParsers::kLargestKept) << "a parser sized for the large file is kept";
  EXPECT_EQ(engine_macros(), large);
}

TEST_F(AppTest, AListThatKeptParsersServeLeavesItsMemoryForTheNextCall) {
  start_engine();
  const auto small = list_of_about(JsonParsers::kLargestKept / 4);

  ASSERT_EQ(shell.call_message(save_message(small)), kNullAnswer);
  const auto answer = shell.call("load_state");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(memory.asked.load(), 0) << "a list of " << JsonParsers::kLargestKept / 4 << " bytes gave its memory back";
  // The file was read with a parser that is kept for the next read.
  EXPECT_GE(test::largest_kept_parser(shell.json_parsers()), JsonParsers::kLargestKept / 4);
  EXPECT_EQ(engine_macros(), small);
}

}  // namespace
}  // namespace qm::test
