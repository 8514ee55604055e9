#include "model/event_payloads.hpp"

#include "model/json_text_writer.hpp"

namespace qm::model {

std::string macro_state_payload(std::string_view id, bool running) {
  JsonTextWriter out(JsonLayout::compact, id.size() + 32);
  out.begin_object();
  out.key("id");
  out.string(id);
  out.key("running");
  out.boolean(running);
  out.end_object();
  return out.take();
}

std::string cps_payload(std::uint32_t left, std::uint32_t right) {
  JsonTextWriter out(JsonLayout::compact, 32);
  out.begin_object();
  out.key("l");
  out.number(left);
  out.key("r");
  out.number(right);
  out.end_object();
  return out.take();
}

std::string bind_captured_payload(bool cancelled, std::string_view kind, std::uint32_t code) {
  JsonTextWriter out(JsonLayout::compact, 64);
  out.begin_object();
  out.key("cancelled");
  out.boolean(cancelled);
  out.key("kind");
  out.string(kind);
  out.key("code");
  out.number(code);
  out.end_object();
  return out.take();
}

}  // namespace qm::model
