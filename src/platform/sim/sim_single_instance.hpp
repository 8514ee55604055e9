#pragma once
// The single-instance lock of a simulated machine: names taken by "processes" of one test.
#include <mutex>
#include <set>
#include <string>

#include "platform/single_instance_port.hpp"

namespace qm::platform::sim {

class SimSingleInstance final : public SingleInstancePort {
 public:
  bool acquire(std::u16string_view name) override {
    std::lock_guard lock(mutex_);
    last_name_ = std::u16string(name);
    if (refuse_) return false;
    return taken_.insert(last_name_).second;
  }
  // The lock cannot be created at all.
  void refuse_all() {
    std::lock_guard lock(mutex_);
    refuse_ = true;
  }
  std::u16string last_name() const {
    std::lock_guard lock(mutex_);
    return last_name_;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::u16string> taken_;
  std::u16string last_name_;
  bool refuse_ = false;
};

}  // namespace qm::platform::sim
