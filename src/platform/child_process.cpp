#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "base/numbers.h"

namespace inkvale {
namespace {

using namespace std::chrono_literals;
using XClock = std::chrono::steady_clock;

// If another thread of the host is inside the allocator when the process is copied, the child finds
// it locked for good. So the child first shows that it can allocate, and one that stays silent is
// replaced, with more patience each time in case the machine was merely busy.
constexpr std::chrono::milliseconds kPatienceStep = 10ms;
constexpr int kStartAttempts = 30;

/// The size of this process's address space, if the system tells.
std::optional<int64_t> MappedBytes() {
  const std::optional<XFile> file = XFile::OpenForReading("/proc/self/statm");
  if (!file) return std::nullopt;
  uint8_t buffer[32];
  std::string_view text = AsText({buffer, file->ReadAt(0, buffer)});
  const std::optional<long long> pages = TakeInteger(text);
  if (!pages) return std::nullopt;
  return *pages * sysconf(_SC_PAGESIZE);
}

/// Like fork(), but runs no fork handlers and sends no signal when the child ends, which also hides
/// it from plain wait() calls. The child begins, and stays, with every signal blocked; a fault then
/// ends it without entering a handler.
pid_t CopyProcess() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const auto id = static_cast<pid_t>(syscall(SYS_clone, 0L, 0L, 0L, 0L, 0L));
  if (id != 0) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return id;
}

void LowerLimit(int resource, rlim_t value) {
  rlimit limit{};
  getrlimit(resource, &limit);
  limit.rlim_cur = limit.rlim_max = std::min(limit.rlim_cur, value);
  setrlimit(resource, &limit);
}

void CloseAllBut(int kept) {
  if ((kept == 0 || close_range(0, kept - 1, 0) == 0) && close_range(kept + 1, ~0U, 0) == 0) return;
  // Linux before 5.9.
  const long count = sysconf(_SC_OPEN_MAX);
  for (int descriptor = 0; descriptor < count; ++descriptor) {
    if (descriptor != kept) close(descriptor);
  }
}

/// Cuts the child off from all that it shares with the host.
void Confine(int answer, const XChildLimits& limits, std::optional<int64_t> maxMappedBytes) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  prctl(PR_SET_DUMPABLE, 0);  // no core file and no crash reporter
  signal(SIGABRT, SIG_DFL);   // abort() unblocks it
  CloseAllBut(answer);
  LowerLimit(RLIMIT_NOFILE, 0);
  if (maxMappedBytes) LowerLimit(RLIMIT_AS, *maxMappedBytes);
  // At the hard limit the kernel ends the child with SIGKILL, which no mask holds back.
  LowerLimit(RLIMIT_CPU, static_cast<rlim_t>(std::max<int64_t>(limits.processorTime.count(), 1)));
}

[[noreturn]] void RunChild(XFile& answer, const XChildProcess::Work& work) {
  try {
    // Too large for the allocator's per-thread cache, which takes no lock.
    const XBytes greeting(4096);
    if (answer.Write(XByteView(greeting).first(1))) work(answer);
  } catch (...) {
    // Unwinding further would resume the host's code in the child.
  }
  _exit(0);
}

}  // namespace

XChildProcess::XChildProcess(const XChildLimits& limits, const Work& work) {
  for (int attempt = 1; attempt <= kStartAttempts && Start(limits, work); ++attempt) {
    deadline_ = XClock::now() + kPatienceStep * attempt;
    if (uint8_t greeting[1]; Read(greeting)) {
      deadline_ = XClock::now() + limits.time;
      return;
    }
    Stop();
  }
}

bool XChildProcess::Start(const XChildLimits& limits, const Work& work) {
  std::optional<int64_t> maxMappedBytes = MappedBytes();
  if (maxMappedBytes) *maxMappedBytes += limits.memoryBytes;

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  XFile readEnd(ends[0]);
  XFile writeEnd(ends[1]);

  id_ = CopyProcess();
  if (id_ < 0) return false;
  if (id_ == 0) {
    Confine(writeEnd.Descriptor(), limits, maxMappedBytes);
    RunChild(writeEnd, work);
  }
  answer_ = std::move(readEnd);
  return true;
}

void XChildProcess::Stop() noexcept {
  answer_.reset();
  if (id_ < 0) return;
  // The id cannot have passed to another process: not even an ignored SIGCHLD reaps this child.
  kill(id_, SIGKILL);
  while (waitpid(id_, nullptr, __WALL) < 0 && errno == EINTR) continue;
  id_ = -1;
}

bool XChildProcess::Read(std::span<uint8_t> out) noexcept {
  if (!answer_) return false;
  while (!out.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - XClock::now());
    pollfd request{answer_->Descriptor(), POLLIN};
    const int ready = poll(&request, 1, static_cast<int>(std::max(left, 0ms).count()));
    const ssize_t count = ready > 0 ? read(request.fd, out.data(), out.size()) : ready;
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    out = out.subspan(count);
  }
  return true;
}

}  // namespace inkvale
