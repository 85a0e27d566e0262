#pragma once
// The physics world's bodies, colliders or joints in registration order, with constant-time add and
// remove. Each item keeps its slot (`Slot()(item)` names the field); removing leaves a hole that
// iteration skips, so removing during a loop is safe. Compact() closes the holes, keeping the order
// (stepping and building joints go in registration order, which determinism needs); it runs only
// where no loop is under way.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

template <class T, class Slot>
class RegistrationList {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  // False when the item is already in the list (it keeps its place).
  bool Add(T& item) {
    size_t& slot = Slot()(item);
    if (slot != kNone) return false;
    slot = items_.size();
    items_.push_back(&item);
    ++live_;
    return true;
  }
  // False when the item is not in the list.
  bool Remove(T& item) {
    size_t& slot = Slot()(item);
    if (slot == kNone) return false;
    items_[slot] = nullptr;
    slot = kNone;
    --live_;
    return true;
  }
  static bool Contains(T& item) { return Slot()(item) != kNone; }

  // Closes the holes once they are as many as the live items, so the cost is constant per removal.
  void Compact() {
    if (items_.size() - live_ <= live_ + 16) return;
    size_t out = 0;
    for (T* item : items_) {
      if (!item) continue;
      Slot()(*item) = out;
      items_[out++] = item;
    }
    items_.resize(out);
  }

  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  // Slots, holes included: an item's slot stays below this until the next Compact().
  size_t slots() const { return items_.size(); }
  T* at(size_t slot) const { return items_[slot]; }
  // The live items, in order (a copy, for loops whose calls may register more).
  std::vector<T*> Live() const {
    std::vector<T*> out;
    out.reserve(live_);
    for (T* item : items_)
      if (item) out.push_back(item);
    return out;
  }

  // Iterates the items registered when the loop began; items added during it are not visited,
  // items removed during it are skipped.
  class Iterator {
   public:
    Iterator(const std::vector<T*>* items, size_t i, size_t end) : items_(items), i_(i), end_(end) { Skip(); }
    T* operator*() const { return (*items_)[i_]; }
    Iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return i_ != o.i_; }

   private:
    void Skip() {
      while (i_ < end_ && !(*items_)[i_]) ++i_;
    }
    const std::vector<T*>* items_;
    size_t i_, end_;
  };
  Iterator begin() const { return Iterator(&items_, 0, items_.size()); }
  Iterator end() const { return Iterator(&items_, items_.size(), items_.size()); }

 private:
  std::vector<T*> items_;
  size_t live_ = 0;
};

}  // namespace engine
