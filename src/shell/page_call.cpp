#include "shell/page_call.hpp"

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace qm::shell {
namespace {

// Takes "cmd" and "args" out of the message without building a tree: the argument text of a
// large save is most of the message and is moved, not copied.
class EnvelopeReader {
 public:
  bool null() { return value("null"); }
  bool boolean(bool) { return value("a boolean"); }
  bool number_integer(std::int64_t) { return value("a number"); }
  bool number_unsigned(std::uint64_t) { return value("a number"); }
  bool number_float(double, const std::string&) { return value("a number"); }
  bool binary(nlohmann::json::binary_t&) { return value("binary data"); }
  bool string(std::string& text) {
    if (depth_ == 1 && member_ == Member::cmd) {
      name_ = std::move(text);
      has_name_ = true;
    } else if (depth_ == 1 && member_ == Member::args) {
      args_ = std::move(text);
      has_args_ = true;
    }
    return value("a string");
  }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    if (depth_ != 1) return true;
    // A key given twice counts with its last value, as a parsed object would hold it.
    member_ = name == "cmd" ? Member::cmd : name == "args" ? Member::args : Member::other;
    if (member_ == Member::cmd) has_name_ = false;
    if (member_ == Member::args) has_args_ = args_not_text_ = false;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool object_ = false;  // the message is an object
  bool has_name_ = false;
  bool has_args_ = false;
  bool args_not_text_ = false;
  std::string name_;
  std::string args_;

 private:
  enum class Member : std::uint8_t { none, cmd, args, other };

  bool value(const char*) {
    if (depth_ == 0) return false;  // a message that is no object
    if (depth_ == 1) {
      if (member_ == Member::args && !has_args_) args_not_text_ = true;
      member_ = Member::none;
    }
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0) object_ = object;
    if (depth_ == 1 && member_ == Member::args) args_not_text_ = true;
    ++depth_;
    return depth_ > 1 || object_;
  }
  bool close() {
    --depth_;
    if (depth_ == 1) member_ = Member::none;
    return true;
  }

  std::size_t depth_ = 0;
  Member member_ = Member::none;
};

bool begins_an_object(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

std::variant<PageCall, std::string> parse_page_call(std::string_view message) {
  EnvelopeReader envelope;
  // A NUL byte would end the message early for the parser; no well-formed message holds one raw.
  const bool read = message.find('\0') == std::string_view::npos &&
                    nlohmann::json::sax_parse(message.begin(), message.end(), &envelope);
  if (!read || !envelope.object_ || !envelope.has_name_) return std::string("invalid page call: no command name");
  if (envelope.args_not_text_) return std::string("invalid page call: arguments are not JSON text");
  PageCall call{std::move(envelope.name_), envelope.has_args_ ? std::move(envelope.args_) : std::string("{}")};
  if (!begins_an_object(call.args_json)) return std::string("invalid page call: arguments are not a JSON object");
  return call;
}

}  // namespace qm::shell
