#pragma once
// One page call of a command: its name, its argument text, the calling window, and the responder
// that answers the page exactly once.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/shell.hpp"

namespace qm::model {
class ParsedJson;
}

namespace qm::shell {

// Delivers one answer to the calling page: a result as JSON text, or an error value (a text).
// Copies share one delivery; only the first answer is delivered.
class Responder {
 public:
  using Deliver = std::function<void(bool ok, std::string text)>;
  Responder() = default;
  explicit Responder(Deliver deliver) : state_(std::make_shared<State>(std::move(deliver))) {}

  void resolve(std::string json_text) const { answer(true, std::move(json_text)); }
  void reject(std::string error) const { answer(false, std::move(error)); }
  bool answered() const { return state_ && state_->done.load(); }

 private:
  struct State {
    explicit State(Deliver d) : deliver(std::move(d)) {}
    Deliver deliver;
    std::atomic<bool> done{false};
  };
  void answer(bool ok, std::string text) const {
    if (state_ && !state_->done.exchange(true)) state_->deliver(ok, std::move(text));
  }
  std::shared_ptr<State> state_;
};

struct CommandCall {
  std::string name;
  // The argument object as JSON text, unread: each command reads what it needs from it in one pass.
  // Empty where the parsed arguments keep that text: read it through args_text().
  std::string args_json = "{}";
  std::string window_label;
  AppHandle app;
  Responder responder;
  // The same argument object as the shell's page-call parser left it (shell/page_contract.hpp),
  // when it did: a command that reads it there need not parse the text again.
  std::shared_ptr<const model::ParsedJson> parsed_args;

  // The argument object's text, wherever it is kept.
  std::string_view args_text() const;
};

}  // namespace qm::shell
