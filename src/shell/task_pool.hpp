#pragma once
// The shell's asynchronous task runtime: a fixed set of worker threads taking tasks from one queue.
// Shells own one and start every page call on it; nobody waits for a task once it is started.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::shell {

class TaskPool {
 public:
  // At least two workers, so two calls sent one right after the other can run at the same time.
  static std::size_t default_worker_count();

  explicit TaskPool(std::size_t workers = default_worker_count());
  // Runs every task already started to its end, then joins the workers.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues a task without waiting for it. A task that throws ends only itself; its error goes to
  // the standard error stream and the worker goes on with the next task.
  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace qm::shell
