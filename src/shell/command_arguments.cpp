#include "shell/command_arguments.hpp"

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "model/parsed_json.hpp"

namespace qm::shell {
namespace {

// Builds the value of a JSON text as a tree held flat (nodes refer to each other by index, so that
// neither building nor writing nor freeing recurses, however deep the text), keeping one member per
// key with its last value.
class LastValues {
 public:
  bool null() { return leaf("null"); }
  bool boolean(bool value) { return leaf(value ? "true" : "false"); }
  // The parser reports every number written with a minus sign as an integer, "-0" included.
  bool number_integer(std::int64_t value) { return leaf(value == 0 ? "-0" : std::to_string(value)); }
  bool number_unsigned(std::uint64_t value) { return leaf(std::to_string(value)); }
  bool number_float(double, const std::string& text) { return leaf(text); }
  bool string(std::string& value) { return leaf(nlohmann::json(value).dump()); }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Kind::object); }
  bool start_array(std::size_t) { return open(Kind::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    syntax_error_ = parser_reason(error);
    return false;
  }

  bool repeated() const { return repeated_; }
  const std::string& syntax_error() const { return syntax_error_; }

  std::string text() const {
    std::string out;
    struct Step {
      std::size_t node;
      std::size_t next = 0;
    };
    std::vector<Step> steps{{0}};
    while (!steps.empty()) {
      Step& step = steps.back();
      const Node& node = nodes_[step.node];
      if (node.kind == Kind::leaf) {
        out += node.text;
        steps.pop_back();
        continue;
      }
      if (step.next == 0) out += node.kind == Kind::object ? '{' : '[';
      if (step.next == node.children.size()) {
        out += node.kind == Kind::object ? '}' : ']';
        steps.pop_back();
        continue;
      }
      if (step.next > 0) out += ',';
      if (node.kind == Kind::object) out += nlohmann::json(node.keys[step.next]).dump() + ':';
      const std::size_t child = node.children[step.next++];
      steps.push_back({child});
    }
    return out;
  }

 private:
  enum class Kind { leaf, object, array };
  struct Node {
    Kind kind;
    std::string text;                    // a leaf's token
    std::vector<std::size_t> children;   // in order; an object's one per key
    std::vector<std::string> keys;       // an object's, beside its children
  };
  struct Open {
    std::size_t node;
    std::unordered_map<std::string, std::size_t> members;  // an object's: key to place in children
  };

  // Adds a node where the value stands: the root, the next element, or the member of the last key
  // (in the place of that key's earlier value, which is dropped).
  std::size_t add(Node node) {
    const std::size_t index = nodes_.size();
    nodes_.push_back(std::move(node));
    if (open_.empty()) return index;
    Open& parent = open_.back();
    Node& holder = nodes_[parent.node];
    if (holder.kind == Kind::array) {
      holder.children.push_back(index);
    } else if (const auto [place, fresh] = parent.members.try_emplace(key_, holder.children.size()); fresh) {
      holder.children.push_back(index);
      holder.keys.push_back(key_);
    } else {
      holder.children[place->second] = index;
      repeated_ = true;
    }
    return index;
  }
  bool leaf(std::string text) {
    add(Node{Kind::leaf, std::move(text), {}, {}});
    return true;
  }
  bool open(Kind kind) {
    open_.push_back(Open{add(Node{kind, {}, {}, {}}), {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<Node> nodes_;
  std::vector<Open> open_;
  std::string key_;
  bool repeated_ = false;
  std::string syntax_error_;
};

}  // namespace

std::optional<std::string> with_last_values(std::string_view text, std::string* syntax_error) {
  LastValues values;
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &values)) {
    if (syntax_error) *syntax_error = values.syntax_error();
    return std::nullopt;
  }
  if (!values.repeated()) return std::nullopt;
  return values.text();
}

std::string_view CommandCall::args_text() const { return parsed_args ? parsed_args->value_text() : args_json; }

std::string command_not_found_error(std::string_view command) {
  return "command \"" + std::string(command) + "\" not found";
}

std::string command_not_allowed_error(std::string_view command, std::string_view window_label) {
  return "command \"" + std::string(command) + "\" not allowed on window \"" + std::string(window_label) + "\"";
}

std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid argument \"" + std::string(key) + "\" of command \"" + std::string(command) +
         "\": " + std::string(reason);
}

std::string parser_reason(const nlohmann::detail::exception& error) {
  std::string_view message = error.what();
  if (!message.empty() && message.front() == '[') {
    if (const auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  return std::string(message);
}

ArgumentRead<bool> read_bool(const CommandCall& call, std::string_view key) {
  BooleanReader reader;
  auto open = [&reader]() -> BooleanReader& { return reader = BooleanReader(); };
  if (auto refusal = read_argument(call, key, open)) return *refusal;
  return reader.value();
}

}  // namespace qm::shell
