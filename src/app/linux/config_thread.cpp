#include "app/config_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "platform/linux/process_end.hpp"

namespace qm::app {
namespace {

constexpr const char* kThreadName = "qm-config";

void* run_job(void* data) {
  auto& job = *static_cast<ConfigJob*>(data);
#if defined(__linux__)
  pthread_setname_np(pthread_self(), kThreadName);
#endif
  job.run();
  return nullptr;
}

}  // namespace

void fatal_start_failure(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  platform::linux_port::end_process(101);
}

shell::PackagedConfig build_on_config_thread(const std::function<shell::PackagedConfig()>& build) {
  ConfigJob job{&build, std::nullopt, {}};
  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc == 0) rc = pthread_attr_setstacksize(&attributes, kConfigThreadStack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) fatal_start_failure(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!job.result) fatal_start_failure(job.failure_message());
  return std::move(*job.result);
}

}  // namespace qm::app
