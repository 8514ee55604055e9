#pragma once
// Work handed to a thread's message loop, as WebView2 completes its calls: never inside the call
// that started them, always on the thread that made it.
#include "sdk.hpp"

#include <functional>

namespace standin {

// Runs `work` later on the calling thread, when its message loop dispatches.
void post_here(std::function<void()> work);
// Calls `tick` every 10 ms on the calling thread's message loop.
void tick_here(std::function<void()> tick);

// Runs `job` now and then on every tick until it returns true.
void run_until_done(std::function<bool()> job);

}  // namespace standin
