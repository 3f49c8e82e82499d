// Counting work, so that no page can ask for more of it than a limit allows.
#pragma once

#include <utility>

#include "base/error.h"

namespace inkvale {

/// The unit is its owner's choice.
class XWorkBudget {
 public:
  XWorkBudget(double limit, XErrorCode error) : left_(limit), error_(error) {}

  /// Throws the budget's error once more than the limit has been spent.
  void Spend(double amount) {
    left_ -= amount;
    if (!(left_ >= 0)) throw XErrorCode{error_};
  }

 private:
  double left_;
  XErrorCode error_;
};

/// The work of decoding and encoding images that the call running on this thread may still do, for
/// as long as the object lasts, in the units of graphics/codecs/codec_costs.h. Outside any, as in a
/// test of one layer, that work is not counted.
class XImageWorkScope {
 public:
  explicit XImageWorkScope(double allowance)
      : left_(allowance), outer_(std::exchange(current_, this)) {}
  ~XImageWorkScope() { current_ = outer_; }
  XImageWorkScope(const XImageWorkScope&) = delete;
  XImageWorkScope& operator=(const XImageWorkScope&) = delete;

  /// While it lasts, each pixel decoded costs `cost` more: what the device that asked for the
  /// image spends on each of its pixels.
  class XWritingCost {
   public:
    explicit XWritingCost(double cost) : outer_(std::exchange(writingCost_, cost)) {}
    ~XWritingCost() { writingCost_ = outer_; }
    XWritingCost(const XWritingCost&) = delete;
    XWritingCost& operator=(const XWritingCost&) = delete;

   private:
    double outer_;
  };

  /// Takes decoding `pixels` at `cost` each, and writing them, from the current call's allowance,
  /// before the work. Throws XErrXmlSyntax, and takes nothing, when that is more than is left: the
  /// image is left out, and smaller ones may still come.
  static void SpendOnDecoding(double pixels, double cost) {
    XImageWorkScope* const scope = current_;
    if (!scope) return;
    const double amount = pixels * (cost + writingCost_);
    if (!(amount <= scope->left_)) throw XErrorCode{XErrXmlSyntax};
    scope->left_ -= amount;
  }

 private:
  static inline thread_local XImageWorkScope* current_ = nullptr;
  static inline thread_local double writingCost_ = 0;
  double left_;
  XImageWorkScope* outer_;
};

}  // namespace inkvale
