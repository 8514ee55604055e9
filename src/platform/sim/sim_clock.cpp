#include "platform/sim/sim_clock.hpp"

namespace qm::platform::sim {

std::chrono::nanoseconds SimClock::now() {
  std::lock_guard lock(mutex_);
  ++reads_;
  return now_;
}

void SimClock::sleep_for(std::chrono::nanoseconds duration) {
  std::size_t count = 0;
  {
    std::unique_lock lock(mutex_);
    if (shut_down_) throw ClockShutdown{};
    if (mode_ == Mode::Gated) {
      ++sleeps_begun_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return permits_ > 0 || shut_down_; });
      if (shut_down_) throw ClockShutdown{};
      --permits_;
    }
    now_ += duration + lateness_;
    sleeps_.push_back(duration);
    count = sleeps_.size();
  }
  if (after_sleep_) after_sleep_(count);
}

void SimClock::spin_hint() {
  std::lock_guard lock(mutex_);
  ++spins_;
  now_ += spin_step_;
}

void SimClock::request_1ms_timer_resolution() {
  std::lock_guard lock(mutex_);
  ++resolution_requests_;
}

void SimClock::set_spin_step(std::chrono::nanoseconds step) {
  std::lock_guard lock(mutex_);
  spin_step_ = step;
}

void SimClock::set_sleep_lateness(std::chrono::nanoseconds lateness) {
  std::lock_guard lock(mutex_);
  lateness_ = lateness;
}

void SimClock::advance(std::chrono::nanoseconds by) {
  std::lock_guard lock(mutex_);
  now_ += by;
}

void SimClock::set_after_sleep(std::function<void(std::size_t)> callback) { after_sleep_ = std::move(callback); }

std::size_t SimClock::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

std::size_t SimClock::spins() const {
  std::lock_guard lock(mutex_);
  return spins_;
}

std::vector<std::chrono::nanoseconds> SimClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

std::size_t SimClock::resolution_requests() const {
  std::lock_guard lock(mutex_);
  return resolution_requests_;
}

bool SimClock::wait_sleeps_begun(std::size_t count, Timeout timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sleeps_begun_ >= count; });
}

bool SimClock::step(Timeout timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return sleeps_begun_ > sleeps_.size() + permits_; })) return false;
  const std::size_t next = sleeps_begun_ + 1;
  ++permits_;
  changed_.notify_all();
  return changed_.wait_for(lock, timeout, [&] { return sleeps_begun_ >= next; });
}

void SimClock::shutdown() {
  std::lock_guard lock(mutex_);
  shut_down_ = true;
  changed_.notify_all();
}

}  // namespace qm::platform::sim
