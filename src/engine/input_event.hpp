#pragma once
// The message from the hooks to the dispatcher, and the unbounded channel that carries it.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/wake_word.hpp"

namespace qm::engine {

struct InputEvent {
  enum Kind : std::uint32_t { KeyDown = 0, KeyUp = 1, MouseDown = 2, MouseUp = 3 };
  Kind kind = KeyDown;
  std::uint32_t code = 0;  // virtual-key code, or button number (1 left, 2 right, 3 middle, 4 X1, 5 X2)
  // How many stops of every macro had been made when the hook sent the event: a press queued
  // before a stop must not start a macro after it.
  std::uint64_t stops_seen = 0;
  bool operator==(const InputEvent&) const = default;
};

// Unbounded, first in first out, any number of senders, one receiver. Sending never blocks.
class InputChannel {
 public:
  // Returns false when the receiver is gone.
  bool send(InputEvent event) {
    {
      std::lock_guard lock(mutex_);
      if (receiver_gone_) return false;
      queue_.push_back(event);
    }
    // Woken after the mutex is released, so that the dispatcher does not wake into a held mutex.
    sent_.fetch_add(1, std::memory_order_release);
    sent_.wake_one();
    return true;
  }

  // Waits without a time-out for the next event; nothing once every sender is gone and the queue is empty.
  std::optional<InputEvent> receive() {
    for (;;) {
      // Read before looking at the queue: a send after the look changes it, so the wait returns.
      const std::uint32_t seen = sent_.load(std::memory_order_acquire);
      {
        std::lock_guard lock(mutex_);
        if (!queue_.empty()) {
          InputEvent event = queue_.front();
          queue_.pop_front();
          return event;
        }
        if (senders_gone_) return std::nullopt;
      }
      sent_.wait(seen);
    }
  }

  void close_senders() {
    {
      std::lock_guard lock(mutex_);
      senders_gone_ = true;
    }
    sent_.fetch_add(1, std::memory_order_release);
    sent_.wake_all();
  }
  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    queue_.clear();
  }

 private:
  std::mutex mutex_;
  WakeWord sent_;  // changes with every send and with the senders' end
  std::deque<InputEvent> queue_;
  bool senders_gone_ = false;
  bool receiver_gone_ = false;
};

// The sending end. The state holds one; the channel closes for the receiver when the last sender goes.
class InputSender {
 public:
  explicit InputSender(std::shared_ptr<InputChannel> channel) : channel_(std::move(channel)) {}
  InputSender(const InputSender&) = delete;
  InputSender& operator=(const InputSender&) = delete;
  ~InputSender() {
    if (channel_) channel_->close_senders();
  }
  bool send(InputEvent event) const { return channel_->send(event); }

 private:
  std::shared_ptr<InputChannel> channel_;
};

// The receiving end, owned by the dispatcher.
class InputReceiver {
 public:
  explicit InputReceiver(std::shared_ptr<InputChannel> channel) : channel_(std::move(channel)) {}
  InputReceiver(InputReceiver&&) = default;
  InputReceiver& operator=(InputReceiver&&) = default;
  ~InputReceiver() {
    if (channel_) channel_->close_receiver();
  }
  std::optional<InputEvent> receive() { return channel_->receive(); }

 private:
  std::shared_ptr<InputChannel> channel_;
};

struct InputChannelEnds {
  std::unique_ptr<InputSender> tx;
  InputReceiver rx;
};

inline InputChannelEnds make_input_channel() {
  auto channel = std::make_shared<InputChannel>();
  return {std::make_unique<InputSender>(channel), InputReceiver(channel)};
}

}  // namespace qm::engine
