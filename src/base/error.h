// Errors are thrown XErrorCode values, and std::bad_alloc, which counts as XErrPixmapAlloc.
#pragma once

#include <new>
#include <optional>

#include "inkvale/inkvale.h"

namespace inkvale {

/// Prints a diagnostic to standard output, without a line break. For texts and integers only:
/// a floating-point number would follow the host's locale.
[[gnu::format(printf, 1, 2)]] void PrintDiagnostic(const char* format, ...) noexcept;

/// Runs `action` and returns the code that it threw, if any.
template <class Action>
std::optional<XErrorCode> CatchError(Action&& action) {
  try {
    action();
    return std::nullopt;
  } catch (XErrorCode code) {
    return code;
  } catch (const std::bad_alloc&) {
    return XErrPixmapAlloc;
  }
}

/// Runs steps that must go on past a failure, and remembers the first code among them.
class XFirstError {
 public:
  /// Returns whether this step succeeded.
  template <class Action>
  bool Try(Action&& action) {
    const std::optional<XErrorCode> code = CatchError(action);
    if (!code_) code_ = code;
    return !code;
  }

  /// Like Try, for reading what the call can go on without. Running out of memory is thrown on.
  template <class Action>
  bool TryReading(Action&& action) {
    const std::optional<XErrorCode> code = CatchError(action);
    if (code == XErrPixmapAlloc || code == XErrInflateInit) throw XErrorCode{*code};
    if (!code_) code_ = code;
    return !code;
  }

  void Note(XErrorCode code) {
    if (!code_) code_ = code;
  }

  std::optional<XErrorCode> Code() const { return code_; }

  void ThrowIfAny() const {
    if (code_) throw XErrorCode{*code_};
  }

 private:
  std::optional<XErrorCode> code_;
};

}  // namespace inkvale
