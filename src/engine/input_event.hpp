#pragma once
// The message from the hooks to the dispatcher, and the unbounded channel that carries it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/futex_word.hpp"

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

// Unbounded, first in first out, any number of senders, one receiver: either `receive`'s caller, or
// the holders of the dispatch role one after another. Sending never blocks.
//
// Two hand-offs, each a known protocol:
// - A sleeping receiver waits on an event count (`sent_`): it reads the count, looks at the queue,
//   and sleeps only while the count still holds what it read; every send pushes, then bumps the
//   count, then wakes. A send after the look changes the count, so the sleep returns at once.
// - The dispatch role is a try-lock whose holder looks at the queue again after letting go
//   (`release_role`): a sender that queued without a wake has made sure somebody tries the role
//   after its push, and either that try succeeds or the holder's last look sees the event.
class InputChannel {
 public:
  // Returns false when the receiver is gone. `wake` false leaves a sleeping receiver asleep: the
  // caller has made sure that a holder of the dispatch role will look at the queue after this push
  // (see `try_take_role`), or wakes it with `wake_receiver`.
  bool send(InputEvent event, bool wake = true) {
    {
      std::lock_guard lock(mutex_);
      if (receiver_gone_) return false;
      queue_.push_back(event);
    }
    // Changed even when nobody is woken, so that a receiver about to sleep does not.
    sent_.fetch_add(1, std::memory_order_release);
    // Woken after the mutex is released, so that the dispatcher does not wake into a held mutex.
    if (wake) sent_.wake_one();
    return true;
  }
  // Wakes the receiver for events already pushed.
  void wake_receiver() { sent_.wake_one(); }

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
  // Also wakes the dispatcher thread to end, when a player that held the dispatch role met a
  // failure mark.
  void close_receiver() {
    {
      std::lock_guard lock(mutex_);
      receiver_gone_ = true;
      queue_.clear();
    }
    sent_.fetch_add(1, std::memory_order_release);
    sent_.wake_all();
  }

  // The dispatch role. Events are dispatched by whoever holds it (the dispatcher thread, or a
  // player woken for a press), one at a time, in the order of the queue. Every holder pops until
  // the queue is empty, then lets go with `release_role`, which looks at the queue once more: an
  // event pushed while the role was held is then either seen by that look or was pushed after it,
  // and then its sender either woke the dispatcher thread or woken a player, who both try the role
  // after the push. So nothing stays queued with nobody going to dispatch it.
  bool try_take_role() { return !role_held_.exchange(true, std::memory_order_acquire); }
  // True when events wait: the caller should try the role again.
  bool release_role() {
    role_held_.store(false, std::memory_order_seq_cst);
    bool waiting = false;
    bool ending = false;
    {
      std::lock_guard lock(mutex_);
      waiting = !queue_.empty();
      ending = senders_gone_ || receiver_gone_;
    }
    // The dispatcher thread may have found the role held after the senders' end, and sleeps until
    // the channel changes again: it must see the end.
    if (ending) {
      sent_.fetch_add(1, std::memory_order_release);
      sent_.wake_all();
    }
    return waiting;
  }
  // For the holder of the role: the next event, or nothing when the queue is empty.
  std::optional<InputEvent> pop() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    InputEvent event = queue_.front();
    queue_.pop_front();
    return event;
  }
  // How the channel's changes are counted: a wait with a count read before a look returns at the
  // next change after that look.
  std::uint32_t changes() const { return sent_.load(std::memory_order_acquire); }
  void wait_change(std::uint32_t seen) const { sent_.wait(seen); }
  enum class Status { HasEvents, Empty, Closed };
  // Ended when the receiver is gone, or every sender is gone and nothing is queued.
  Status status() {
    std::lock_guard lock(mutex_);
    if (receiver_gone_) return Status::Closed;
    if (!queue_.empty()) return Status::HasEvents;
    return senders_gone_ ? Status::Closed : Status::Empty;
  }

 private:
  std::mutex mutex_;
  FutexWord sent_;  // changes with every send and with either end
  std::atomic<bool> role_held_{false};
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
  bool send(InputEvent event, bool wake = true) const { return channel_->send(event, wake); }
  void wake_receiver() const { channel_->wake_receiver(); }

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
  InputChannel& channel() const { return *channel_; }
  const std::shared_ptr<InputChannel>& shared_channel() const { return channel_; }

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
