// The command handler: exact names, argument reading and refusals, one task per call.
#include <chrono>
#include <string_view>
#include <thread>

#include "app_fixture.hpp"
#include "core/storage/data_folder.hpp"

namespace qm::test {
namespace {

using nlohmann::json;

class CommandDispatch : public AppTest {};

TEST_F(CommandDispatch, OnlyTheExactNameIsACommand) {
  start_engine();
  auto flag = mark_running("m1");
  for (const char* name : {"Stop_all", "STOP_ALL", "stop_all ", " stop_all", "stopall", "stop-all", "", "plugin:stop_all"}) {
    SCOPED_TRACE(name);
    auto answer = shell.call(name);
    EXPECT_FALSE(answer.ok);
    // The wording every shell answers with, the real one included.
    EXPECT_EQ(answer.text, "command \"" + std::string(name) + "\" not found");
    EXPECT_TRUE(flag->load());
  }
  EXPECT_EQ(shell.call("stop_all"), kNullAnswer);
  EXPECT_FALSE(flag->load());
}

TEST_F(CommandDispatch, EveryCommandAnswersWhileTheEngineIsEmpty) {
  struct Case {
    const char* name;
    json args;
    std::string answer;
  };
  const Case cases[] = {
      {"stop_all", json::object(), "null"},
      {"begin_capture", json::object(), "null"},
      {"cancel_capture", json::object(), "null"},
      {"set_snap_tap", {{"on", true}}, "null"},
      {"save_macros", {{"macros", json::array()}}, "null"},
      {"toggle_hud", {{"show", false}}, "null"},
      {"load_state", json::object(), R"({"macros":[],"settings":{"snapTap":true}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell.call(c.name, c.args), (shell::headless::CallAnswer{true, c.answer}));
  }
  EXPECT_TRUE(shell.emitted().empty());  // "cancel_capture" tells nobody without an engine
}

TEST_F(CommandDispatch, RefusedBooleanArgumentsChangeNothing) {
  auto& engine = start_engine();
  make_data_folder();
  write_bytes(data_folder() / "settings.json", "old");
  const json refused[] = {
      {{"on", "true"}}, {{"on", 1}}, {{"on", nullptr}}, {{"on", json::array({true})}}, {{"on", json::object()}},
      json::object(), {{"On", true}}, json::array({true}), json(true), json(nullptr),
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args.dump());
    auto answer = shell.call("set_snap_tap", args);
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.text.find("\"on\""), std::string::npos) << answer.text;
    EXPECT_NE(answer.text.find("\"set_snap_tap\""), std::string::npos) << answer.text;
    EXPECT_FALSE(engine.snap_tap.load());
    EXPECT_EQ(read_bytes(data_folder() / "settings.json"), "old");
  }
  auto answer = shell.call("toggle_hud", {{"show", "yes"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.text.find("\"show\""), std::string::npos);
  EXPECT_NE(answer.text.find("expected a boolean"), std::string::npos) << answer.text;
  EXPECT_FALSE(shell.window("hud"));
  EXPECT_NE(shell.call("toggle_hud", json::object()).text.find("missing"), std::string::npos);
}

TEST_F(CommandDispatch, ExtraArgumentsAreIgnored) {
  auto& engine = start_engine();
  EXPECT_EQ(shell.call("toggle_hud", {{"show", true}, {"extra", 5}}), kNullAnswer);
  EXPECT_TRUE(shell.window("hud"));
  EXPECT_TRUE(engine.hud_shown.load());
  EXPECT_EQ(shell.call("stop_all", {{"x", 1}}), kNullAnswer);
  // The three commands without arguments do not even look at them.
  EXPECT_EQ(shell.call("begin_capture", json("not an object")), kNullAnswer);
  EXPECT_TRUE(engine.capturing.load());
}

TEST_F(CommandDispatch, OneBadMacroRefusesTheWholeSave) {
  start_engine();
  engine::set_macro_list(*engine::ENGINE.get(), {model::MacroDef{"keep", "kept", std::nullopt, "hold", {}}});
  auto flag = mark_running("keep");
  make_data_folder();
  write_bytes(data_folder() / "macros.json", "old");
  const json good = {{"id", "a"}, {"name", "A"}, {"mode", "hold"}, {"actions", json::array()}};
  json bad = good;
  bad["actions"] = json::array({{{"type", "keyDown"}, {"vk", -65}}});
  for (const json& macros : {json::array({good, bad}), json(good), json("[]"), json(nullptr)}) {
    SCOPED_TRACE(macros.dump());
    auto answer = shell.call("save_macros", {{"macros", macros}});
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(answer.text.find("\"macros\""), std::string::npos) << answer.text;
    EXPECT_NE(answer.text.find("\"save_macros\""), std::string::npos) << answer.text;
  }
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(running_count(), 1u);
  ASSERT_EQ(engine_macros().size(), 1u);
  EXPECT_EQ(engine_macros()[0].id, "keep");
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "old");
}

TEST_F(CommandDispatch, SaveMacrosReadsItsArgumentTextByTheFileRules) {
  start_engine();
  make_data_folder();
  write_bytes(data_folder() / "macros.json", "old");
  const struct {
    std::string_view args;
    std::string_view reason;
  } refused[] = {
      {R"({"macros":[["a","b",null,"hold",[["keyDown",-0,null,null]]]]})", R"(invalid number -0 for "vk" of an action)"},
      {R"({"macros":[["a","b",null,"hold"]]})", "wrong number of elements for a macro: expected 5, found 4"},
      {R"({"macros":{}})", "expected an array of macros, found an object"},
      // The last value of a repeated key is the one read, also where the first was well formed.
      {R"({"macros":[],"macros":[1]})", "expected a macro (an object or an array), found a number"},
      {R"({"macros":[],"x":[})", "syntax error"},
      {std::string_view("{\"macros\":[]}\0{\"macros\":[1]}", 28), "NUL byte"},
  };
  for (const auto& c : refused) {
    auto answer = shell.call_text("save_macros", std::string(c.args));
    EXPECT_FALSE(answer.ok) << c.args;
    EXPECT_NE(answer.text.find(R"(invalid argument "macros" of command "save_macros": )"), std::string::npos) << answer.text;
    EXPECT_NE(answer.text.find(c.reason), std::string::npos) << answer.text;
  }
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "old");
  EXPECT_EQ(shell.call_text("save_macros", R"({"x":{"macros":1},"macros":[["a","b",["key",70],"hold",[]]]})"), kNullAnswer);
  ASSERT_EQ(engine_macros().size(), 1u);
  EXPECT_EQ(engine_macros()[0].trigger, (model::Trigger{"key", 70}));
}

// A page argument is a parsed value, which holds every key once with its last value: a key given
// twice is never a refusal, at the top or in any record, in a message or alone. (The stored file
// keeps its own rule: a key twice there rejects the record.)
TEST_F(CommandDispatch, ARepeatedKeyInThePageArgumentsCountsWithItsLastValue) {
  start_engine();
  const std::string_view macros[] = {
      R"({"macros":[{"id":"a","id":"b","name":"n","mode":"hold","actions":[]}]})",
      R"({"macros":[{"id":5,"name":"n","mode":"hold","actions":[{"type":"x","vk":-1,"vk":null}],"id":"b"}]})",
      R"({"macros":{"not":"a list"},"macros":[["b","n",{"kind":"mouse","code":1,"kind":"key","code":70},"hold",[]]]})",
  };
  for (const auto args : macros) {
    SCOPED_TRACE(args);
    for (const bool in_message : {false, true}) {
      engine::set_macro_list(*engine::ENGINE.get(), {});
      const auto answer = in_message
                              ? shell.call_message("{\"cmd\":\"save_macros\",\"args\":" + std::string(args) + "}")
                              : shell.call_text("save_macros", std::string(args));
      EXPECT_EQ(answer, kNullAnswer);
      ASSERT_EQ(engine_macros().size(), 1u);
      EXPECT_EQ(engine_macros()[0].id, "b");
    }
  }
  EXPECT_EQ(shell.call_text("set_snap_tap", R"({"on":"x","on":true})"), kNullAnswer);
  const auto refused = shell.call_text("set_snap_tap", R"({"on":true,"on":"x"})");
  EXPECT_EQ(refused.text, R"(invalid argument "on" of command "set_snap_tap": expected a boolean, found a string)");
}

// A page's message carries the argument object in its own text; the command reads that text as it
// stands there, so its refusals say what they say for the same text sent alone, positions included.
TEST_F(CommandDispatch, APageMessageHandsTheArgumentObjectOnAsItsOwnText) {
  start_engine();
  make_data_folder();
  write_bytes(data_folder() / "macros.json", "old");
  const std::string_view refused[] = {
      "{\n \"macros\": [\n  [\"a\", \"b\", null, \"hold\", [[\"keyDown\", 1.5, null, null]]]\n ]\n}",
      R"({"macros":[{"id":"a","name":"b","mode":"hold","actions":[],"id":7}]})",
      R"({"macros":[],"x":[1,]})",
      R"({"macros":[],"x":tru})",
  };
  for (const auto args : refused) {
    const auto alone = shell.call_text("save_macros", std::string(args));
    const auto in_message = shell.call_message("{\"cmd\":\"save_macros\",\"args\":" + std::string(args) + "}");
    EXPECT_FALSE(in_message.ok) << args;
    EXPECT_EQ(in_message.text, alone.text) << args;
  }
  EXPECT_EQ(read_bytes(data_folder() / "macros.json"), "old");
  EXPECT_EQ(shell.call_message(R"({"cmd":"save_macros","args":{"macros":[["a","b",["key",70],"hold",[]]]}})"),
            kNullAnswer);
  ASSERT_EQ(engine_macros().size(), 1u);
  EXPECT_EQ(engine_macros()[0].trigger, (model::Trigger{"key", 70}));
  // Brackets that do not match inside the arguments leave the message no JSON object at all.
  EXPECT_EQ(shell.call_message(R"({"cmd":"save_macros","args":{"macros":[],"x":[1}]}})").text,
            "invalid page call: no command name");
  const auto not_an_object = shell.call_message(R"({"cmd":"save_macros","args":"{\"macros\":[]}"})");
  EXPECT_FALSE(not_an_object.ok);
  EXPECT_EQ(not_an_object.text, "invalid page call: arguments are not a JSON object");
}

TEST_F(CommandDispatch, CallsAreNotSerialised) {
  // A save held up on its file does not hold up a later call: the handler returns at once and the
  // later call is answered first.
  const auto folder = core::resolve_data_folder(files);
  auto held = files.lock_file(folder / "macros.json");
  auto save = shell.send("save_macros", {{"macros", json::array()}});
  EXPECT_FALSE(save.answered());
  EXPECT_EQ(shell.call("stop_all"), kNullAnswer);
  EXPECT_FALSE(save.answered());
  held.unlock();
  EXPECT_EQ(shell.wait(save), kNullAnswer);
  EXPECT_EQ(read_bytes(folder / "macros.json"), "[]");
}

}  // namespace
}  // namespace qm::test
