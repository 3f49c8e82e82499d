// The process as a host sees it: its stack, its memory and its descriptors.
#pragma once

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "support/files.h"

namespace inkvale::test {

/// The sanitizers slow everything down, and hold on to freed memory.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

/// The processor time that the calling thread has had so far. Other work on a busy machine takes
/// turns with it, and barely changes it, as it does the wall clock.
inline std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

/// Runs `action` on the stack of 1 MiB that the library promises to make do with, and returns the
/// processor time that it took. The sanitizers' frames are several times as large.
inline std::chrono::nanoseconds RunOnSmallStack(std::function<void()> action) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, (kSanitized ? 4 : 1) << 20);
  struct XRun {
    std::function<void()> action;
    std::chrono::nanoseconds taken{};
  } job{std::move(action)};
  const auto body = [](void* argument) -> void* {
    auto& run = *static_cast<XRun*>(argument);
    const std::chrono::nanoseconds start = ThreadTime();
    run.action();
    run.taken = ThreadTime() - start;
    return nullptr;
  };
  pthread_t thread;
  if (pthread_create(&thread, &attributes, body, &job) != 0) std::abort();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return job.taken;
}

inline void ResetPeakMemory() {
  malloc_trim(0);
  WriteFile("/proc/self/clear_refs", "5");
}

/// The most that was resident since ResetPeakMemory, in bytes.
inline int64_t PeakMemory() {
  const std::string status = ReadFile("/proc/self/status");
  return 1024 * std::stoll(status.substr(status.find("VmHWM:") + 6));
}

/// What is allocated now, in bytes; 0 under the sanitizers, which check for leaks themselves.
inline int64_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<int64_t>(heap.uordblks + heap.hblkhd);
}

inline size_t OpenDescriptors() { return ListFolder("/proc/self/fd").size(); }

}  // namespace inkvale::test
