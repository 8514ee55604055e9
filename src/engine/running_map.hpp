#pragma once
// Macro id to the run flag of its player, for the few macros that run at once: one flat table of
// slots, found by the id's hash and the slots after it. A start or a stop reads and writes the one
// line of memory that holds its slot (and the table's size, beside the map's mutex), where a table
// of linked nodes from a pool took the pool's lists, the node and the bucket too: lines that the
// thread which dispatched the event before had written, and that each cost a hand-over between
// processors. Slots are made when the table grows, never per start.
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/player_run.hpp"

namespace qm::engine {

// One per start of a macro: true while its player should run. Nothing ever stores true into an existing flag.
using RunFlag = std::shared_ptr<std::atomic<bool>>;

class RunningMap {
 public:
  // A key is a view of its id where the id lives on (in the list that its flag's run holds); an
  // empty slot is one whose view points nowhere, which no view of a real string does.
  using value_type = std::pair<std::string_view, RunFlag>;

  template <typename Slot>
  class basic_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = RunningMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = Slot*;
    using reference = Slot&;

    basic_iterator() = default;
    basic_iterator(Slot* at, Slot* end) : at_(at), end_(end) { skip_empty(); }
    // An iterator converts to a const one.
    template <typename Other>
    basic_iterator(const basic_iterator<Other>& other) : at_(other.at_), end_(other.end_) {}

    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    basic_iterator& operator++() {
      ++at_;
      skip_empty();
      return *this;
    }
    basic_iterator operator++(int) {
      basic_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.at_ == b.at_; }

   private:
    template <typename>
    friend class basic_iterator;
    friend class RunningMap;
    void skip_empty() {
      while (at_ != end_ && at_->first.data() == nullptr) ++at_;
    }
    Slot* at_ = nullptr;
    Slot* end_ = nullptr;
  };
  using iterator = basic_iterator<value_type>;
  using const_iterator = basic_iterator<const value_type>;

  RunningMap() : slots_(kFirstCapacity) {}

  iterator begin() { return {slots_.data(), slots_.data() + slots_.size()}; }
  iterator end() { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
  const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
  const_iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  iterator find(std::string_view id) {
    const std::size_t at = slot_of(id);
    return slots_[at].first.data() == nullptr ? end() : at_slot(at);
  }
  const_iterator find(std::string_view id) const { return const_cast<RunningMap&>(*this).find(id); }
  std::size_t count(std::string_view id) const { return find(id) == end() ? 0 : 1; }

  RunFlag& at(std::string_view id) {
    const auto found = find(id);
    if (found == end()) throw std::out_of_range("RunningMap::at");
    return found->second;
  }

  // The entry for `id`, made with no flag unless there is one; true when it was made.
  std::pair<iterator, bool> try_emplace(std::string_view id) {
    if (id.data() == nullptr) id = std::string_view(kNoText, 0);
    std::size_t at = slot_of(id);
    if (slots_[at].first.data() != nullptr) return {at_slot(at), false};
    // At most half full, so that a look-up seldom goes past its first slot.
    if (2 * (size_ + 1) > slots_.size()) {
      grow();
      at = slot_of(id);
    }
    slots_[at].first = id;
    ++size_;
    return {at_slot(at), true};
  }
  std::pair<iterator, bool> emplace(std::string_view id, RunFlag flag) {
    auto made = try_emplace(id);
    if (made.second) made.first->second = std::move(flag);
    return made;
  }
  RunFlag& operator[](std::string_view id) { return try_emplace(id).first->second; }

  // Empties the slot and moves back the entries after it that belong before it, so that every
  // entry stays reachable from its own slot without marks left behind.
  void erase(const_iterator entry) {
    std::size_t hole = static_cast<std::size_t>(entry.at_ - slots_.data());
    slots_[hole] = value_type{};
    --size_;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t next = (hole + 1) & mask; slots_[next].first.data() != nullptr; next = (next + 1) & mask) {
      const std::size_t home = home_of(slots_[next].first);
      // Moved back when its home is not strictly between the hole and it, going round.
      if (((next - home) & mask) >= ((next - hole) & mask)) {
        slots_[hole] = std::move(slots_[next]);
        slots_[next] = value_type{};
        hole = next;
      }
    }
  }

  void clear() {
    for (value_type& slot : slots_) slot = value_type{};
    size_ = 0;
  }

 private:
  static constexpr std::size_t kFirstCapacity = 16;  // a power of two
  static constexpr char kNoText[] = "";

  std::size_t home_of(std::string_view id) const { return std::hash<std::string_view>{}(id) & (slots_.size() - 1); }

  // The slot that holds `id`, or the empty one where it would go.
  std::size_t slot_of(std::string_view id) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = home_of(id);
    while (slots_[at].first.data() != nullptr && slots_[at].first != id) at = (at + 1) & mask;
    return at;
  }

  iterator at_slot(std::size_t at) { return {slots_.data() + at, slots_.data() + slots_.size()}; }

  void grow() {
    std::vector<value_type> old(slots_.size() * 2);
    old.swap(slots_);
    for (value_type& slot : old) {
      if (slot.first.data() != nullptr) slots_[slot_of(slot.first)] = std::move(slot);
    }
  }

  std::vector<value_type> slots_;
  std::size_t size_ = 0;
};

}  // namespace qm::engine
