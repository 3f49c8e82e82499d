/*
 * Runs small computations in child processes and checks what comes back, how a child ends, and
 * what it can reach. Ask carries a one-byte answer from the child, or -1 when the child ends
 * without giving one. Handler calls are counted in memory shared with the children, because a
 * count in ordinary memory would stay in the child.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "base/limits.h"

namespace inkvale {
namespace {

using namespace std::chrono_literals;

// In order: processor time, memory, and time on the wall clock.
constexpr XChildLimits kLimits{20s, 64 * kMiB, 600s};

/// The byte that the child computes, or -1 when it gives none.
template <class Compute>
int Ask(Compute compute, const XChildLimits& limits = kLimits) {
  // The body runs in the child, so the byte can reach this process only through the answer file.
  // Results must fit in 0 to 255; a bool arrives as 0 or 1.
  XChildProcess child(limits, [&](XFile& answer) {
    const uint8_t byte = compute();
    (void)answer.Write({&byte, 1});
  });
  uint8_t byte = 0;
  return child.Read({&byte, 1}) ? byte : -1;
}

// With __WALL, children that do not announce their end by SIGCHLD count too. The result is 0 while
// a child is still running and -1 when there is none.
bool HasChildren() { return waitpid(-1, nullptr, WNOHANG | __WALL) >= 0; }

/// Counts, across processes, how often one of the host's handlers has run.
int& HandlerCalls() {
  static void* const shared =
      mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return *static_cast<int*>(shared);
}

TEST(ChildProcess, EndsInAnyWayWithoutRunningTheHostsHandlers) {
  // This first call also makes the mapping, which has to exist before the first child does in
  // order to be shared with it.
  HandlerCalls() = 0;
  const auto count = [] { ++HandlerCalls(); };
  // Neither these handlers nor the one for exit can be taken back; they stay for the rest of the
  // test program.
  pthread_atfork(count, count, count);
  std::atexit(count);
  const int signals[] = {SIGCHLD, SIGSEGV, SIGABRT};
  struct sigaction previous[3];
  struct sigaction counting {};
  counting.sa_handler = [](int) { ++HandlerCalls(); };
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &counting, &previous[i]);

  void* const forbidden = mmap(nullptr, 1, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_EQ(Ask([] { return 42; }), 42);
  // The page allows no access, so the read raises SIGSEGV; volatile keeps the compiler from
  // leaving the read out.
  EXPECT_EQ(Ask([&] { return *static_cast<volatile int*>(forbidden); }), -1);
  EXPECT_EQ(Ask([]() -> int { std::abort(); }), -1);
  EXPECT_EQ(Ask([]() -> int { throw XErrWicDecode; }), -1);
  // A sleeping child uses no processor time, so it is the bound of 50 ms that ends it.
  EXPECT_EQ(Ask(pause, {1s, kMiB, 50ms}), -1);

  for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
  EXPECT_EQ(HandlerCalls(), 0);
  EXPECT_FALSE(HasChildren());
}

TEST(ChildProcess, IsHiddenFromWaitAndWorksWithSigchldIgnored) {
  // While SIGCHLD is ignored, the system discards ended children by itself, and the answer must
  // arrive all the same.
  const sighandler_t previous = signal(SIGCHLD, SIG_IGN);
  EXPECT_EQ(Ask([] { return 42; }), 42);
  signal(SIGCHLD, previous);

  const XChildProcess child(kLimits, [](XFile&) {});
  // An ordinary wait by the host finds no child, though the next line shows that one exists.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_TRUE(HasChildren());
}

TEST(ChildProcess, EndsWhenItsProcessorTimeRunsOut) {
  EXPECT_EQ(Ask([] {
              rlimit limit{};
              getrlimit(RLIMIT_CPU, &limit);
              // The hard limit is lowered too, so that the child cannot raise its own limit again.
              return limit.rlim_max == 20 && limit.rlim_cur == 20;
            }),
            true);
  // A loop ends on its processor time, long before the wall clock's bound.
  const auto start = std::chrono::steady_clock::now();
  const auto spin = [] {
    // Volatile makes each turn read the value, so the loop cannot be optimised away.
    const volatile int stop = 0;
    while (stop == 0) continue;
    return 0;
  };
  EXPECT_EQ(Ask(spin, {1s, kMiB, 120s}), -1);
  // 60 s lies well above the 1 s of processor time and below the 120 s of the wall clock, so it
  // tells which bound ended the child.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

TEST(ChildProcess, HasNoFilesNoCoreAndBoundedMemory) {
  // Nothing is written to the mapping: reserving the addresses is enough to meet the limit of 64
  // MiB.
  const auto canMap = [](size_t bytes) {
    return mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
  };
  EXPECT_EQ(Ask([&] { return canMap(32 * kMiB); }), true);
  EXPECT_EQ(Ask([&] { return canMap(128 * kMiB); }), false);
  EXPECT_EQ(Ask([] { return fcntl(STDOUT_FILENO, F_GETFD) >= 0; }), false);
  EXPECT_EQ(Ask([] { return open("/dev/null", O_RDONLY) >= 0; }), false);
  EXPECT_EQ(Ask([] { return prctl(PR_GET_DUMPABLE); }), 0);
}

}  // namespace
}  // namespace inkvale
