// Running code that may crash, loop or allocate without end where it cannot harm the host.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/files.h"

namespace inkvale {

struct XChildLimits {
  /// The child's own processor time, in whole seconds, which a busy machine barely changes.
  std::chrono::seconds processorTime;
  /// Beyond what the host has mapped already.
  int64_t memoryBytes;
  /// On the wall clock, for a child that waits instead of working.
  std::chrono::milliseconds time;
};

/// A short-lived copy of this process that answers through a pipe, and ends with the object at the
/// latest. The host does not learn of it: it gets no SIGCHLD, its wait() calls do not see the
/// child, and none of its fork, signal or exit handlers runs on either side.
class XChildProcess {
 public:
  /// Runs in the child, where `answer` is the only open file and no other can be opened.
  using Work = std::function<void(XFile& answer)>;

  /// A child that cannot be started is one that does not answer.
  XChildProcess(const XChildLimits& limits, const Work& work);
  XChildProcess(const XChildProcess&) = delete;
  XChildProcess& operator=(const XChildProcess&) = delete;
  ~XChildProcess() { Stop(); }

  /// Fills `out` with the next bytes of the answer. Fails when the child ends without them or its
  /// time runs out.
  [[nodiscard]] bool Read(std::span<uint8_t> out) noexcept;

 private:
  bool Start(const XChildLimits& limits, const Work& work);
  void Stop() noexcept;

  pid_t id_ = -1;
  std::optional<XFile> answer_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace inkvale
