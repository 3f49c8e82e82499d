// Counting work, so that no page can ask for more of it than a limit allows.
#pragma once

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

}  // namespace inkvale
