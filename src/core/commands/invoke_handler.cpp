#include "core/commands/invoke_handler.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "core/commands/engine_commands.hpp"
#include "core/commands/storage_commands.hpp"
#include "core/hud_window.hpp"
#include "model/fast_record_reader.hpp"
#include "model/record_reader.hpp"
#include "shell/command_arguments.hpp"

namespace qm::core {
namespace {

using shell::CommandCall;

constexpr std::string_view kNullAnswer = "null";

// Each task reads its arguments, runs its body and answers the call once.
void run_load_state(const CommandCall& call) { call.responder.resolve(load_state(call.app)); }

// The list read by the fast reader: from the arguments as the shell parsed them with the message,
// or else from their text.
std::optional<model::MacroList> fast_read_macros(const CommandCall& call) {
  if (call.parsed_args) return model::fast_read_macro_list_member(*call.parsed_args, call.args_text(), "macros");
  return model::fast_read_macro_list_member(call.args_json, "macros", call.app ? &call.app.shell().json_parsers() : nullptr);
}

void run_save_macros(const CommandCall& call) {
  // The list is read straight from the argument text into the records, by the file's rules: by
  // the fast reader where it is sure, else by the streaming reader, which also words every refusal.
  model::MacroList macros;
  if (auto fast = fast_read_macros(call)) {
    macros = std::move(*fast);
  } else {
    std::optional<model::RecordReader> reader;
    auto open = [&]() -> model::RecordReader& {
      macros.clear();
      return reader.emplace(macros);
    };
    if (auto refusal = shell::read_argument(call, "macros", open)) return call.responder.reject(*refusal);
  }
  if (auto failure = save_macros(call.app, std::move(macros))) return call.responder.reject(*failure);
  call.responder.resolve(std::string(kNullAnswer));
}

void run_set_snap_tap(const CommandCall& call) {
  auto on = shell::read_bool(call, "on");
  if (auto* refusal = std::get_if<std::string>(&on)) return call.responder.reject(*refusal);
  if (auto failure = set_snap_tap(call.app, std::get<bool>(on))) return call.responder.reject(*failure);
  call.responder.resolve(std::string(kNullAnswer));
}

void run_toggle_hud(const CommandCall& call) {
  auto show = shell::read_bool(call, "show");
  if (auto* refusal = std::get_if<std::string>(&show)) return call.responder.reject(*refusal);
  if (auto failure = toggle_hud(call.app, std::get<bool>(show))) return call.responder.reject(*failure);
  call.responder.resolve(std::string(kNullAnswer));
}

template <void (*Body)()>
void run_without_arguments(const CommandCall& call) {
  Body();
  call.responder.resolve(std::string(kNullAnswer));
}

struct Command {
  std::string_view name;
  void (*run)(const CommandCall&);
};

constexpr std::array<Command, 7> COMMANDS{{
    {"load_state", run_load_state},
    {"save_macros", run_save_macros},
    {"set_snap_tap", run_set_snap_tap},
    {"toggle_hud", run_toggle_hud},
    {"begin_capture", run_without_arguments<begin_capture>},
    {"cancel_capture", run_without_arguments<cancel_capture>},
    {"stop_all", run_without_arguments<stop_all>},
}};

}  // namespace

bool invoke_handler(CommandCall& call) {
  const Command* command = nullptr;
  for (const auto& candidate : COMMANDS)
    if (candidate.name == call.name) command = &candidate;
  if (!command) return false;

  auto& shell = call.app.shell();
  shell.spawn([call = std::move(call), run = command->run] {
    try {
      run(call);
    } catch (const std::exception& error) {
      // The page still gets its one answer; a call left unanswered would hang its promise for good.
      call.responder.reject(error.what());
    }
  });
  return true;
}

}  // namespace qm::core
