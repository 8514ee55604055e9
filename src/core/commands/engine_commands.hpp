#pragma once
// The three commands that act on the input engine alone. Each does nothing while ENGINE is empty.
namespace qm::core {

void stop_all();        // "stop_all"
void begin_capture();   // "begin_capture"
void cancel_capture();  // "cancel_capture"

}  // namespace qm::core
