#include "platform/memory.h"

#include <sys/mman.h>

#include <memory>

#include "base/limits.h"

namespace inkvale {
namespace {

constexpr size_t kHugePageBytes = 2 * kMiB;

/// From this size the allocator maps each buffer afresh, and the advice ends with the buffer.
/// Smaller ones are recycled within the heap, which is the host's.
constexpr size_t kOwnMappingBytes = 32 * kMiB;

}  // namespace

void PreferHugePages(std::span<uint8_t> buffer) noexcept {
  if (buffer.size() < kOwnMappingBytes) return;
  void* start = buffer.data();
  size_t size = buffer.size();
  std::align(kHugePageBytes, kHugePageBytes, start, size);
  madvise(start, size - size % kHugePageBytes, MADV_HUGEPAGE);
}

}  // namespace inkvale
