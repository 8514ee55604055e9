// The window calls as every shell carries them to its windows' thread, on the headless shell,
// whose windows' thread is the test's own: work handed over waits for that thread's wait or pump.
#include "shell/headless/headless_shell.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace qm::shell {
namespace {

using namespace std::chrono_literals;
using headless::HeadlessShell;

// Pumps the main thread until `pending` is ready; false when it is not within a few seconds.
template <typename T>
bool pump_until_ready(HeadlessShell& shell, std::future<T>& pending) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (pending.wait_for(5ms) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    shell.pump();
  }
  return true;
}

class WindowThreadShellTest : public ::testing::Test {
 protected:
  WindowThreadShellTest() {
    WindowOptions main;
    main.label = "main";
    shell.start({main});
  }
  HeadlessShell shell;
};

TEST_F(WindowThreadShellTest, AnotherThreadsCallWaitsForTheWindowsThread) {
  auto asked = std::async(std::launch::async, [&] { return shell.has_window("main"); });
  EXPECT_EQ(asked.wait_for(50ms), std::future_status::timeout) << "answered while the main thread did nothing";
  ASSERT_TRUE(pump_until_ready(shell, asked)) << "never answered";
  EXPECT_TRUE(asked.get());

  auto monitor = std::async(std::launch::async, [&] { return shell.current_monitor("none"); });
  ASSERT_TRUE(pump_until_ready(shell, monitor)) << "never answered";
  EXPECT_FALSE(monitor.get());
}

TEST_F(WindowThreadShellTest, AListenerIsAttachedAtOnceOnTheWindowsThreadAndHandedOverFromAnother) {
  EXPECT_TRUE(shell.listen_window("main", [](const WindowEvent&) {}));
  EXPECT_EQ(shell.listener_count("main"), 1u);
  EXPECT_FALSE(shell.listen_window("none", [](const WindowEvent&) {}));

  auto listened = std::async(std::launch::async, [&] { return shell.listen_window("main", [](const WindowEvent&) {}); });
  ASSERT_TRUE(listened.get());  // handed over: it does not wait
  EXPECT_EQ(shell.listener_count("main"), 1u);
  shell.pump();
  EXPECT_EQ(shell.listener_count("main"), 2u);
}

TEST_F(WindowThreadShellTest, RequestsRunOnTheNextPumpEvenFromTheWindowsThread) {
  ASSERT_TRUE(shell.set_position("main", 10, 20));
  ASSERT_TRUE(shell.set_ignore_cursor_events("main", true));
  ASSERT_TRUE(shell.request_close("none"));  // no such window: nothing happens there
  EXPECT_FALSE(shell.window("main")->position);
  shell.pump();
  EXPECT_EQ(shell.window("main")->position, (std::pair<double, double>{10, 20}));
  EXPECT_TRUE(shell.window("main")->ignores_cursor);
  ASSERT_TRUE(shell.request_close("main"));
  shell.pump();
  EXPECT_FALSE(shell.window("main"));
}

// The program's callback hears a window's event before the window's listeners do, as in the real
// shells: on a close request of "main" it ends the process, and no listener runs after that.
TEST(WindowThreadShellEvents, TheProgramsCallbackHearsAnEventBeforeTheWindowsListeners) {
  std::vector<std::string> heard;
  Callbacks callbacks;
  callbacks.window_event = [&](AppHandle, std::string_view label, const WindowEvent& event) {
    if (event.kind == WindowEventKind::CloseRequested) heard.push_back("callback " + std::string(label));
  };
  HeadlessShell shell(callbacks);
  WindowOptions main;
  main.label = "main";
  shell.start({main});
  ASSERT_TRUE(shell.listen_window("main", [&](const WindowEvent& event) {
    if (event.kind == WindowEventKind::CloseRequested) heard.push_back("listener");
  }));
  shell.close_by_system("main");
  EXPECT_EQ(heard, (std::vector<std::string>{"callback main", "listener"}));
}

// Calls that cannot reach the windows' thread answer as the port's failures: no window, a failure
// text, an unknown monitor, a request not made.
TEST_F(WindowThreadShellTest, AnUnreachableWindowsThreadAnswersEveryCallAsAFailure) {
  shell.fail_hand_overs(true);
  auto answers = std::async(std::launch::async, [&] {
    WindowOptions hud;
    hud.label = "hud";
    return std::make_tuple(shell.has_window("main"), shell.build_window(hud), shell.current_monitor("main"),
                           shell.set_position("main", 1, 2), shell.listen_window("main", [](const WindowEvent&) {}));
  });
  ASSERT_EQ(answers.wait_for(5s), std::future_status::ready);
  const auto [has, built, monitor, moved, listened] = answers.get();
  EXPECT_FALSE(has);
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->starts_with("the window could not be built: ")) << *built;
  EXPECT_FALSE(monitor);
  EXPECT_FALSE(moved);
  EXPECT_FALSE(listened);
  EXPECT_EQ(shell.window_labels(), std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace qm::shell
