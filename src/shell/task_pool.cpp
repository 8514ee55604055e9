#include "shell/task_pool.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace qm::shell {

std::size_t TaskPool::default_worker_count() {
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

TaskPool::TaskPool(std::size_t workers) {
  workers = std::max<std::size_t>(1, workers);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closing, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "a task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "a task failed\n");
    }
  }
}

}  // namespace qm::shell
