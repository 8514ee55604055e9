#pragma once
// Reading a page call's named arguments straight from its argument text, in one streaming pass,
// and the shell's own refusal texts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"

namespace qm::shell {

// A value read from the call, or the text of the shell's refusal.
template <typename T>
using ArgumentRead = std::variant<T, std::string>;

// The answer to a call that no handler took; it names the command. Every shell answers with it.
std::string command_not_found_error(std::string_view command);

// The answer to a window query that the calling window is not granted.
std::string command_not_allowed_error(std::string_view command, std::string_view window_label);

// The answer to a call whose argument was refused: names the key and the command and ends with the
// reader's reason.
std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason);

// The parser's message without the library's "[json.exception...] " tag.
std::string parser_reason(const nlohmann::detail::exception& error);

// Hands the events of one member of the argument object to a reader of that member's value, and
// checks the rest: the text is one JSON object and nothing after it, the key at most once, other
// members skipped (they must still be well-formed). `Open` is called when the key is met and
// returns the SAX reader, in nlohmann's shape with an error() text, that reads the value.
template <typename Open>
class ArgumentMember {
 public:
  ArgumentMember(std::string_view key, Open& open) : key_(key), open_(open) {}

  bool null() { return scalar("null", [](auto& r) { return r.null(); }); }
  bool boolean(bool v) { return scalar("a boolean", [v](auto& r) { return r.boolean(v); }); }
  bool number_integer(std::int64_t v) { return scalar("a number", [v](auto& r) { return r.number_integer(v); }); }
  bool number_unsigned(std::uint64_t v) { return scalar("a number", [v](auto& r) { return r.number_unsigned(v); }); }
  bool number_float(double v, const std::string& s) {
    return scalar("a number", [v, &s](auto& r) { return r.number_float(v, s); });
  }
  bool string(std::string& v) { return scalar("a string", [&v](auto& r) { return r.string(v); }); }
  bool binary(nlohmann::json::binary_t& v) { return scalar("binary data", [&v](auto& r) { return r.binary(v); }); }
  bool start_object(std::size_t n) {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    return open([n](auto& r) { return r.start_object(n); });
  }
  bool start_array(std::size_t n) {
    if (depth_ == 0) return not_an_object("an array");
    return open([n](auto& r) { return r.start_array(n); });
  }
  bool end_object() { return close([](auto& r) { return r.end_object(); }); }
  bool end_array() { return close([](auto& r) { return r.end_array(); }); }
  bool key(std::string& name) {
    if (depth_ > 1) return !reader_ || pass(reader_->key(name));
    reader_ = nullptr;
    if (name == key_) {
      // Read as text, a key twice is refused, as it is in the records themselves.
      if (found_) {
        reason_ = "repeated key " + name;
        return false;
      }
      found_ = true;
      reader_ = &open_();
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    reason_ = parser_reason(error);
    return false;
  }

  bool found() const { return found_; }
  // Why reading stopped; empty while nothing was refused.
  const std::string& reason() const { return reason_; }

 private:
  using Reader = std::remove_reference_t<decltype(std::declval<Open&>()())>;

  template <typename Event>
  bool scalar(const char* type, Event event) {
    if (depth_ == 0) return not_an_object(type);
    if (!reader_) return true;
    const bool ok = pass(event(*reader_));
    if (depth_ == 1) reader_ = nullptr;  // the member's value is read
    return ok;
  }
  template <typename Event>
  bool open(Event event) {
    ++depth_;
    return !reader_ || pass(event(*reader_));
  }
  template <typename Event>
  bool close(Event event) {
    --depth_;
    if (depth_ == 0 || !reader_) return true;
    const bool ok = pass(event(*reader_));
    if (depth_ == 1) reader_ = nullptr;
    return ok;
  }
  bool pass(bool ok) {
    if (!ok) reason_ = reader_->error();
    return ok;
  }
  bool not_an_object(const char* type) {
    reason_ = "the arguments are " + std::string(type) + ", not an object";
    return false;
  }

  std::string_view key_;
  Open& open_;
  Reader* reader_ = nullptr;  // while the member's value is being read
  std::size_t depth_ = 0;
  bool found_ = false;
  std::string reason_;
};

// The same JSON text as a parsed value holds it: each key of every object once, with the last value
// given for it (in the place of its first). Nothing when no key is given twice, or the text is no
// well-formed JSON (`syntax_error`, when given, then holds the parser's reason). Numbers are written
// as they were, so that readers see the very same tokens.
std::optional<std::string> with_last_values(std::string_view text, std::string* syntax_error = nullptr);

namespace detail {
// Why member `key` of `text` could not be read with the reader that `open` returns; empty when it was.
template <typename Open>
std::string argument_refusal(std::string_view text, std::string_view key, Open& open) {
  ArgumentMember<Open> member(key, open);
  const bool read = nlohmann::json::sax_parse(text.begin(), text.end(), &member);
  if (!read) return member.reason();
  // The parser takes a NUL byte for the end of the text; what follows it is refused, not dropped.
  if (text.find('\0') != std::string_view::npos) return "text after the arguments (a NUL byte)";
  if (!member.found()) return "missing required key " + std::string(key);
  return {};
}
}  // namespace detail

// Reads member `key` of the call's argument text with the reader that `open` returns (see
// ArgumentMember; `open` is called once for each time the key is met, so it should hand out a fresh
// reader). Nothing when it was read; the shell's refusal text otherwise. The arguments are read as a
// parsed object holds them: a key given twice, at the top or in any record, counts with its last
// value. The text is read as it stands first, and only a refused text that repeats a key is read
// again with each key once.
template <typename Open>
std::optional<std::string> read_argument(const CommandCall& call, std::string_view key, Open&& open) {
  const std::string_view text = call.args_text();
  std::string reason = detail::argument_refusal(text, key, open);
  if (reason.empty()) return std::nullopt;
  if (text.find('\0') == std::string_view::npos) {
    std::string syntax_error;
    if (const auto last_values = with_last_values(text, &syntax_error)) {
      reason = detail::argument_refusal(std::string_view(*last_values), key, open);
      if (reason.empty()) return std::nullopt;
    } else if (!syntax_error.empty()) {
      // Text that is no JSON is refused as such, as a parser of the whole object would refuse it,
      // whatever the reader met before the fault.
      reason = std::move(syntax_error);
    }
  }
  return invalid_argument_error(call.name, key, reason);
}

// Reads a value that must be true or false: every other value is refused.
class BooleanReader {
 public:
  bool null() { return refuse("null"); }
  bool boolean(bool value) {
    value_ = value;
    return true;
  }
  bool number_integer(std::int64_t) { return refuse("a number"); }
  bool number_unsigned(std::uint64_t) { return refuse("a number"); }
  bool number_float(double, const std::string&) { return refuse("a number"); }
  bool string(std::string&) { return refuse("a string"); }
  bool binary(nlohmann::json::binary_t&) { return refuse("binary data"); }
  bool start_object(std::size_t) { return refuse("an object"); }
  bool start_array(std::size_t) { return refuse("an array"); }
  bool end_object() { return true; }
  bool end_array() { return true; }
  bool key(std::string&) { return true; }

  bool value() const { return value_; }
  const std::string& error() const { return error_; }

 private:
  bool refuse(const char* found) {
    error_ = "expected a boolean, found " + std::string(found);
    return false;
  }
  bool value_ = false;
  std::string error_;
};

// A boolean argument, true or false.
ArgumentRead<bool> read_bool(const CommandCall& call, std::string_view key);

}  // namespace qm::shell
