#include "shell/webview2/page_protocol.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qm::shell::webview2 {
namespace {

TEST(WebView2PageProtocol, OnlyAddressesOfTheProgramsOriginNameAnAsset) {
  EXPECT_EQ(page_address("index.html"), "https://app.quenloria.invalid/index.html");
  EXPECT_EQ(page_address("/index.html"), "https://app.quenloria.invalid/index.html");
  struct Case {
    const char* address;
    std::optional<std::string> path;
  } cases[] = {
      {"https://app.quenloria.invalid/index.html", "/index.html"},
      {"https://app.quenloria.invalid/assets/a.js?v=1#top", "/assets/a.js"},
      {"https://app.quenloria.invalid/", "/"},
      {"https://app.quenloria.invalid", std::nullopt},
      {"https://app.quenloria.invalid.example.com/index.html", std::nullopt},
      {"https://app.quenloria.invalid@example.com/index.html", std::nullopt},
      {"https://app.quenloria.invalid:8443/index.html", std::nullopt},
      {"http://app.quenloria.invalid/index.html", std::nullopt},
      {"HTTPS://APP.QUENLORIA.INVALID/index.html", std::nullopt},
      {"quenloria://app/index.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_asset_path(c.address), c.path) << c.address;
}

TEST(WebView2PageProtocol, ACallCarriesItsNumberNameAndArguments) {
  auto message = read_page_message(R"({"id":7,"cmd":"toggle_hud","args":{"show":true}})");
  auto* call = std::get_if<WebCall>(&message);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->id, 7u);
  EXPECT_EQ(call->call.name, "toggle_hud");
  EXPECT_EQ(call->call.args_text(), R"({"show":true})");
  EXPECT_TRUE(std::holds_alternative<DragRequest>(read_page_message(R"({"drag":"move"})")));
  // A call that also says "drag" is a call, not a drag request.
  EXPECT_TRUE(std::holds_alternative<WebCall>(read_page_message(R"({"id":6,"drag":"move","cmd":"stop_all"})")));
}

TEST(WebView2PageProtocol, BadMessagesAreAnsweredWhenTheyCarryANumber) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> id;
  } cases[] = {
      {"not json", std::nullopt},
      {R"(["id",1])", std::nullopt},
      {R"({"cmd":"load_state","args":{}})", std::nullopt},
      {R"({"id":-1,"cmd":"load_state","args":{}})", std::nullopt},
      {R"({"id":1.5,"cmd":"load_state","args":{}})", std::nullopt},
      {R"({"id":"1","cmd":"load_state","args":{}})", std::nullopt},
      {R"({"drag":"resize"})", std::nullopt},
      {R"({"id":3,"args":{}})", 3},
      {R"({"id":4,"cmd":"load_state","args":[]})", 4},
      {R"({"id":5,"cmd":"load_state","args":"{}"})", 5},
      {R"({"id":6,"cmd":"load_state","args":{}} x)", std::nullopt},
  };
  for (const auto& c : cases) {
    auto message = read_page_message(c.text);
    auto* bad = std::get_if<BadMessage>(&message);
    ASSERT_NE(bad, nullptr) << c.text;
    EXPECT_EQ(bad->id, c.id) << c.text;
    EXPECT_FALSE(bad->error.empty()) << c.text;
  }
}

TEST(WebView2PageProtocol, AnswersAndEventsCarryTheirJsonAsText) {
  EXPECT_EQ(answer_message(1, true, R"({"macros":[]})"), R"({"id":1,"ok":true,"answer":"{\"macros\":[]}"})");
  EXPECT_EQ(answer_message(18446744073709551615u, false, "no"), R"({"id":18446744073709551615,"ok":false,"error":"no"})");
  EXPECT_EQ(event_message("cps", R"({"l":1,"r":0})"), R"({"event":"cps","payload":"{\"l\":1,\"r\":0}"})");
  // Text that is not UTF-8, and separators that end a line in a script, stay inside the string.
  const std::string odd = "a\xff\xe2\x80\xa8z";
  const std::string answer = answer_message(2, false, odd);
  EXPECT_EQ(answer, R"({"id":2,"ok":false,"error":"a\ufffd\u2028z"})");
  EXPECT_TRUE(nlohmann::json::accept(answer));
}

TEST(WebView2PageProtocol, ThePreludeGivesTheLabelAsALiteralAndDragsOnlyWhenAsked) {
  const std::string label = "ma\"in</script>\xe2\x80\xa8";
  const std::string with = prelude_script(label, true);
  EXPECT_NE(with.find(R"(label: "ma\"in</script>\u2028", transport: "webview2")"), std::string::npos) << with;
  EXPECT_NE(with.find("!true) return;"), std::string::npos);
  EXPECT_NE(prelude_script("main", false).find("!false) return;"), std::string::npos);
}

}  // namespace
}  // namespace qm::shell::webview2
