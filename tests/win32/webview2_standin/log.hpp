#pragma once
// The stand-in's record of what the program did: one line per event, in the file
// %QM_STANDIN_DIR%\standin.log, each line "<milliseconds since load> t<thread id> <text>".
#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

void log_line(std::string_view text);
// A fault of the program: logged with the prefix "FAULT " so the suites find every one.
void log_fault(std::string_view text);
// The folder named by QM_STANDIN_DIR (empty when unset: nothing is written then).
const std::string& output_dir();
// Writes a file into the output folder (sub-folders are made as needed).
void write_output_file(std::string_view relative, std::string_view bytes);
double now_ms();

std::string utf8(const wchar_t* text);
std::wstring wide(std::string_view text);
// JSON string literal of a UTF-8 text (how texts appear in the log).
std::string json_text(std::string_view text);

}  // namespace standin
