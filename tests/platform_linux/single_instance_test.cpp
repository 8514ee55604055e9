#include "platform/linux/single_instance.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using qm::platform::linux_port::LinuxSingleInstance;

namespace {
// A name of this test run alone, so that a running program or a parallel run is not disturbed.
std::u16string unique_name(const char* what) {
  std::string ascii = std::string("QuenloriaMacros_Test_") + what + "_" + std::to_string(getpid());
  return std::u16string(ascii.begin(), ascii.end());
}
}  // namespace

TEST(SingleInstance, TheSecondHolderOfANameIsRefusedOtherNamesAreNot) {
  LinuxSingleInstance first, second;
  EXPECT_TRUE(first.acquire(unique_name("a")));
  EXPECT_FALSE(second.acquire(unique_name("a")));
  EXPECT_TRUE(second.acquire(unique_name("b")));
  // The terminating NUL of the Windows form names the same lock.
  EXPECT_FALSE(second.acquire(unique_name("b") + u'\0'));
}

TEST(SingleInstance, TheNameIsReleasedWhenItsProcessEndsHoweverItEnds) {
  const auto name = unique_name("process");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LinuxSingleInstance held;
    const char ok = held.acquire(name) ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    pause();  // ended by a signal below: no clean-up of any kind runs
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  LinuxSingleInstance later;
  EXPECT_FALSE(later.acquire(name));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(later.acquire(name));
  close(ready[0]);
  close(ready[1]);
}

TEST(SingleInstance, NamesThatCannotBeBoundAreRefused) {
  LinuxSingleInstance s;
  EXPECT_FALSE(s.acquire(u""));
  EXPECT_FALSE(s.acquire(std::u16string(200, u'x')));
  EXPECT_FALSE(s.acquire(std::u16string(u"bad\xD800")));
  EXPECT_TRUE(s.acquire(unique_name("unicode") + u"\u00e9"));
}

TEST(SingleInstance, OneLockPerUserAndDesktopSession) {
  const auto name = unique_name("scoped");
  LinuxSingleInstance first_display("1000/:1"), same_display("1000/:1"), other_display("1000/:2"),
      other_user("1001/:1");
  EXPECT_TRUE(first_display.acquire(name));
  EXPECT_FALSE(same_display.acquire(name));
  EXPECT_TRUE(other_display.acquire(name));
  EXPECT_TRUE(other_user.acquire(name));
  // A display name too long for the address still yields a lock of its own.
  LinuxSingleInstance long_a(std::string(150, 'a')), long_a_again(std::string(150, 'a')),
      long_b(std::string(150, 'b'));
  EXPECT_TRUE(long_a.acquire(name));
  EXPECT_FALSE(long_a_again.acquire(name));
  EXPECT_TRUE(long_b.acquire(name));
}

TEST(SingleInstance, TheSessionScopeNamesTheUserAndTheXServer) {
  const char* saved = std::getenv("DISPLAY");
  const std::string keep = saved ? saved : "";
  setenv("DISPLAY", ":7.0", 1);
  EXPECT_EQ(LinuxSingleInstance::session_scope(), std::to_string(getuid()) + "/:7");
  if (saved) setenv("DISPLAY", keep.c_str(), 1); else unsetenv("DISPLAY");
}

// Every way of writing one server gives one text; other servers give others.
TEST(SingleInstance, ADisplayNameIsKeyedOnTheXServerItNames) {
  const struct {
    const char* display;
    const char* server;
  } cases[] = {
      {":222", ":222"},
      {":222.0", ":222"},
      {":222.1", ":222"},
      {"unix:222", ":222"},
      {"unix:222.0", ":222"},
      {"unix/:222", ":222"},
      {"localhost:222", ":222"},
      {"LocalHost:222.3", ":222"},
      {"tcp/localhost:222", ":222"},
      {"127.0.0.1:222", ":222"},
      {"[::1]:222", ":222"},
      {":0222", ":222"},
      {":22", ":22"},
      {"otherhost:222", "otherhost:222"},
      {"OtherHost:222.0", "otherhost:222"},
      {"otherhost:2220", "otherhost:2220"},
      // Not display names the X library reads: kept as they stand, so they still key a session.
      {"wayland-0", "wayland-0"},
      {":x", ":x"},
      {":1.", ":1."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinuxSingleInstance::x_server_of(c.display), c.server) << c.display;
}
