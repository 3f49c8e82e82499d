// Each allocation of an export fails in turn.

#include <gmock/gmock.h>

#include <cstdlib>
#include <new>

#include "support/host.h"
#include "support/picture.h"

namespace {

/// The allocation that brings it to 0 fails.
int64_t countdown = -1;

}  // namespace

// Each call takes one off the countdown, and the call that finds it at 0 throws. With 2, two
// allocations succeed and the third fails. The countdown is then -1 and moves away from 0, so one
// round has one failure, and -1 also serves as the disarmed state.
[[gnu::noinline]] void* operator new(size_t size) {
  void* block = countdown-- == 0 ? nullptr : std::malloc(size);
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
// Goes straight to malloc, so these allocations neither count nor fail.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size); }
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }

namespace inkvale::test {
namespace {

class Allocation : public testing::TestWithParam<XExportMode> {};

TEST_P(Allocation, FailureGivesACodeOrCostsOneImageOrFont) {
  const XScratchFolder folder;
  const XExportMode mode = GetParam();
  const bool writesImages = mode == XModeExtractPng || mode == XModePageImages;
  const std::wstring input = ToWide(INKVALE_SAMPLE);
  const std::wstring output = ToWide(writesImages ? folder / "" : folder / "out");
  XExportArgs args{.mode = mode,
                   .flags = XFlagOverwrite,
                   .imageFormat = XFormatBmp,
                   .resolution = 24,
                   .inputPath = input.c_str(),
                   .outputPath = output.c_str()};
  const size_t descriptors = OpenDescriptors();
  testing::internal::CaptureStdout();

  int64_t failed = 0;
  int64_t absorbed = 0;
  // The loop ends with the first round whose countdown is not used up. If an export makes 300
  // allocations, round 299 fails the last of them, round 300 fails none, and `failed` ends at 301.
  for (bool reached = true; reached; ++failed) {
    countdown = failed;
    const int result = ExportToAll(&args);
    // Disarms before the assertions, whose own allocations would otherwise be counted and could
    // fail.
    reached = std::exchange(countdown, -1) < 0;
    absorbed += result == 0;
    ASSERT_THAT(result, testing::AnyOf(0, XErrPixmapAlloc, XErrBufferAlloc, XErrScaleBufferAlloc,
                                       XErrScanConverterAlloc))
        << "allocation " << failed;
    if (mode == XModePdf && failed % 16 == 0 && std::filesystem::exists(folder / "out")) {
      ASSERT_TRUE(IsValidPdf(folder / "out")) << "allocation " << failed;
    }
  }
  testing::internal::GetCapturedStdout();
  // Shows that the export does allocate through the operators above. If it did not, the first
  // round would leave the countdown at 0 and `failed` would end at 1.
  EXPECT_GT(failed, 200);
  EXPECT_LT(absorbed, 60) << "only loading the one font and the one image may fail unreported";
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(, Allocation, testing::ValuesIn(kDeviceModes));

}  // namespace
}  // namespace inkvale::test
