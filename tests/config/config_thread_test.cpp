#include "app/config_thread.hpp"

#include <pthread.h>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace qm;

TEST(ConfigThread, BuildsOnAThreadWithAnEightMebibyteStackAndHandsTheResultBack) {
  std::size_t stack = 0;
  auto config = app::build_on_config_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    shell::PackagedConfig c;
    c.product_name = "built";
    return c;
  });
  EXPECT_EQ(config.product_name, "built");
  EXPECT_GE(stack, app::kConfigThreadStack);
}

TEST(ConfigThreadDeathTest, AFailedBuildEndsTheProcessWith101AndSaysWhy) {
  EXPECT_EXIT(app::build_on_config_thread([]() -> shell::PackagedConfig { throw std::runtime_error("no icon table"); }),
              testing::ExitedWithCode(101),
              "thread 'qm-config' failed: no icon table\nfailed to create the packaged configuration");
}
