// One allowance of memory for a whole call. Whatever a document can make large (page records, link
// storage, decoded images, the copies that cairo takes) draws on it while it is held, so that no
// document, however small or however many pages it has, takes the host past the bound.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/error.h"

namespace inkvale {

class XMemoryBudget {
 public:
  explicit XMemoryBudget(int64_t limit) : left_(limit) {}
  XMemoryBudget(const XMemoryBudget&) = delete;
  XMemoryBudget& operator=(const XMemoryBudget&) = delete;

  /// Throws XErrPixmapAlloc, and takes nothing, when `bytes` are more than is left.
  void Take(int64_t bytes) {
    if (bytes > left_) throw XErrorCode{XErrPixmapAlloc};
    left_ -= bytes;
  }
  void Give(int64_t bytes) noexcept { left_ += bytes; }
  int64_t Left() const { return left_; }

 private:
  int64_t left_;
};

/// The budget of the call that is running on this thread, for as long as the scope lasts. Outside
/// any scope, as in a test of one layer, memory is not counted.
class XMemoryScope {
 public:
  explicit XMemoryScope(XMemoryBudget& budget) : outer_(std::exchange(current_, &budget)) {}
  ~XMemoryScope() { current_ = outer_; }
  XMemoryScope(const XMemoryScope&) = delete;
  XMemoryScope& operator=(const XMemoryScope&) = delete;

  static XMemoryBudget* Current() { return current_; }

 private:
  static inline thread_local XMemoryBudget* current_ = nullptr;
  XMemoryBudget* outer_;
};

/// Bytes taken from the current call's budget and given back when the charge goes. A holder keeps
/// one beside what it holds.
class XMemoryCharge {
 public:
  XMemoryCharge() = default;
  explicit XMemoryCharge(int64_t bytes) { Grow(bytes); }
  XMemoryCharge(XMemoryCharge&& other) noexcept
      : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
  XMemoryCharge& operator=(XMemoryCharge other) noexcept {
    std::swap(budget_, other.budget_);
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  ~XMemoryCharge() {
    if (budget_) budget_->Give(bytes_);
  }

  /// Takes `bytes` more; throws XErrPixmapAlloc, and keeps what it had, when they are not left.
  void Grow(int64_t bytes) {
    if (!budget_) budget_ = XMemoryScope::Current();
    if (!budget_) return;
    budget_->Take(bytes);
    bytes_ += bytes;
  }

  /// Gives back all but `bytes`.
  void ShrinkTo(int64_t bytes) noexcept {
    if (!budget_ || bytes >= bytes_) return;
    budget_->Give(bytes_ - bytes);
    bytes_ = bytes;
  }

  int64_t Bytes() const { return bytes_; }

 private:
  XMemoryBudget* budget_ = nullptr;
  int64_t bytes_ = 0;
};

/// What the heap holds for a string beside the string itself: nothing for a short one, which is
/// kept inside it, and otherwise its bytes and the allocator's header.
inline int64_t HeapBytesOf(const std::string& text) {
  constexpr int64_t kAllocationHeader = 16;
  return text.capacity() > std::string().capacity()
             ? static_cast<int64_t>(text.capacity()) + 1 + kAllocationHeader
             : 0;
}

}  // namespace inkvale
