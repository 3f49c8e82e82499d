/*
 * Opens ICC profiles, built with LittleCMS or deliberately broken, and checks the colours,
 * component counts and memory charges that result. MakeInkProfile builds presses whose lightness
 * depends on one ink, so the expected colour can be computed by hand, and ExpectRgb compares it
 * after conversion to device RGB. Profiles that cannot be used have to leave three components that
 * pass through as RGB.
 */
#include "graphics/colour/icc_color_space.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/limits.h"
#include "base/memory_budget.h"
#include "support/host.h"
#include "support/package_builder.h"

namespace inkvale {
namespace {

using XProfile = XHandle<void, cmsCloseProfile>;

// The first call, without a buffer, only reports the size; the second fills the buffer.
XBytes Save(const XProfile& profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile.get(), nullptr, &size);
  XBytes bytes(size);
  cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
  return bytes;
}

/// A press on which only the last ink shows: it takes the lightness evenly from 100 to 0.
XBytes MakeInkProfile(cmsColorSpaceSignature space, int inks) {
  std::vector<cmsUInt16Number> table;
  // With two grid points per ink the table has 2^inks corners, and the last ink varies fastest.
  // Even corners, without it, get lightness 100, odd ones 0; 0x8080 is a neutral a and b in the
  // Lab encoding of version 4.
  for (int corner = 0; corner < 1 << inks; ++corner) {
    table.push_back(corner % 2 == 0 ? 0xFFFF : 0);
    table.insert(table.end(), 2, 0x8080);
  }
  const XHandle<cmsPipeline, cmsPipelineFree> pipeline(cmsPipelineAlloc(nullptr, inks, 3));
  // Null curves are identities; they are there because the tag is laid out as curves, table,
  // curves. The pipeline owns the stages once they are inserted.
  for (cmsStage* stage : {cmsStageAllocToneCurves(nullptr, inks, nullptr),
                          cmsStageAllocCLut16bit(nullptr, 2, inks, 3, table.data()),
                          cmsStageAllocToneCurves(nullptr, 3, nullptr)}) {
    cmsPipelineInsertStage(pipeline.get(), cmsAT_END, stage);
  }
  const XProfile profile(cmsCreateProfilePlaceholder(nullptr));
  cmsSetProfileVersion(profile.get(), 4.3);
  cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
  cmsSetColorSpace(profile.get(), space);
  cmsSetPCS(profile.get(), cmsSigLabData);
  // LittleCMS stores a copy, so the pipeline can be freed on return.
  cmsWriteTag(profile.get(), cmsSigAToB0Tag, pipeline.get());
  return Save(profile);
}

// The upper branch of the sRGB curve, which does not hold for near-black values; 0.5 gives about
// 0.735.
double EncodeSrgb(double linear) { return 1.055 * std::pow(linear, 1 / 2.4) - 0.055; }

void ExpectRgb(const XColorSpace& space, const XColorValues& color, const XColorValues& expected) {
  const XColorValues rgb = space.ConvertColor(color, GetDeviceRgb());
  // The tolerance is a little more than one step of a byte, 1 / 255 = 0.0039.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], expected[k], 0.005) << k;
}

TEST(IccColorSpace, ConvertsClampedRgbAndGray) {
  const XICCBasedColorspace srgb(Save(XProfile(cmsCreate_sRGBProfile())));
  // Values are clamped to the range 0 to 1, and NaN becomes 0.
  ExpectRgb(srgb, {0.4, 7, NAN}, {0.4, 1, 0});

  const XHandle<cmsToneCurve, cmsFreeToneCurve> linear(cmsBuildGamma(nullptr, 1));
  const XICCBasedColorspace gray(Save(XProfile(cmsCreateGrayProfile(cmsD50_xyY(), linear.get()))));
  EXPECT_EQ(gray.ComponentCount(), 1);
  const double half = EncodeSrgb(0.5);
  ExpectRgb(gray, {0.5}, {half, half, half});
}

TEST(IccColorSpace, ScalesAnyNumberOfInks) {
  const struct {
    cmsColorSpaceSignature space;
    int inks;
  } cases[] = {{cmsSig2colorData, 2}, {cmsSigCmyData, 3},    {cmsSigCmykData, 4},
               {cmsSig4colorData, 4}, {cmsSig5colorData, 5}, {cmsSig8colorData, 8}};
  // Half of the last ink gives L* = 50, whose luminance is ((50 + 16) / 116)^3 = 0.184, or about
  // 0.466 in sRGB.
  const double lightness50 = EncodeSrgb(std::pow(66 / 116.0, 3));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inks);
    const XICCBasedColorspace space(MakeInkProfile(c.space, c.inks));
    EXPECT_EQ(space.ComponentCount(), c.inks);
    XColorValues color{};
    color[c.inks - 1] = 0.5;
    ExpectRgb(space, color, {lightness50, lightness50, lightness50});
  }

  const XICCBasedColorspace twelve(MakeInkProfile(cmsSig12colorData, 12));
  // Twelve inks are cut to eight components. The twelfth, the only one that shows, stays at 0, so
  // even eight full inks leave the paper white.
  EXPECT_EQ(twelve.ComponentCount(), 8);
  ExpectRgb(twelve, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1});
}

TEST(IccColorSpace, TakesComponentsAsRgbWithoutAProfile) {
  // Static, because a lambda passed as a C function pointer cannot capture.
  static int hostErrors;
  // The handler stands for one set by the host program: errors in a bad profile must not reach it.
  // It is global, so the default is put back below.
  cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) { ++hostErrors; });
  for (const XBytes& bytes : {XBytes(), XBytes(200, 'x')}) {
    testing::internal::CaptureStdout();
    const XICCBasedColorspace space(bytes);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load ICC profile");
    EXPECT_EQ(space.ComponentCount(), 3);
    ExpectRgb(space, {0.2, 0.4, 0.6}, {0.2, 0.4, 0.6});
  }
  cmsSetLogErrorHandler(nullptr);
  EXPECT_EQ(hostErrors, 0);
}

TEST(IccColorSpace, TakesAColourSpaceThatNamesNoneAsNoProfile) {
  const XHandle<cmsToneCurve, cmsFreeToneCurve> linear(cmsBuildGamma(nullptr, 1));
  XBytes gray = Save(XProfile(cmsCreateGrayProfile(cmsD50_xyY(), linear.get())));
  // The colour space field of the header, big-endian at byte 16.
  constexpr size_t kColorSpaceField = 16;
  for (const uint32_t field : {0xFFFFFFFFu, 0x80000000u}) {
    // Writes the highest byte first: 0x80000000 becomes 80 00 00 00. All four bytes are replaced,
    // so the same profile serves both rounds.
    for (int i = 0; i < 4; ++i)
      gray[kColorSpaceField + i] = static_cast<uint8_t>(field >> 8 * (3 - i));
    const XICCBasedColorspace space(gray);
    EXPECT_EQ(space.ComponentCount(), 3);
    ExpectRgb(space, {0.2, 0.4, 0.6}, {0.2, 0.4, 0.6});
  }
}

TEST(IccColorSpace, ChargesWhatLittleCmsTakesAtItsPeakAndAfter) {
  if (test::kSanitized) GTEST_SKIP() << "The sanitizers hold on to what is freed.";
  // 8-bit colour tables of 40^4 x 3 and 137^3 x 3 = 7.7 MB, which LittleCMS reads into 16-bit
  // entries. A CMYK transform then keeps a table of its own, and an RGB one the profile's.
  for (const int inputs : {4, 3}) {
    const std::string profile = test::MakeCmykProfile(inputs == 4 ? 40 : 137, inputs);
    const XByteView bytes(reinterpret_cast<const uint8_t*>(profile.data()), profile.size());
    XMemoryBudget budget(kMaxCallMemoryBytes);
    const XMemoryScope scope(budget);
    test::ResetPeakMemory();
    // Both baselines are taken after the profile's bytes exist, so that these do not count as
    // memory taken by opening it.
    const int64_t peak = test::PeakMemory();
    const int64_t heap = test::HeapInUse();
    const XICCBasedColorspace space(bytes);
    ASSERT_EQ(space.ComponentCount(), inputs);
    const int64_t opening = kProfileOpeningSlack + kProfileOpeningRatio * std::ssize(profile);
    EXPECT_LE(test::PeakMemory() - peak, opening) << inputs;
    // The estimate must cover the peak but stay below twice its size; an estimate far too high
    // would refuse profiles that fit.
    EXPECT_GT(test::PeakMemory() - peak, opening / 2) << inputs;
    const int64_t held = test::HeapInUse() - heap;
    // What is still charged once opening is over, which has to cover the memory the space keeps.
    const int64_t charged = kMaxCallMemoryBytes - budget.Left();
    EXPECT_LE(held, charged) << inputs;
    EXPECT_GT(held, charged / 4) << inputs;

    // The budget is there when the profile opens, or the profile does not open.
    XMemoryBudget small(opening - 1);
    const XMemoryScope inner(small);
    // One byte short of the estimate must fail. The braces matter: with parentheses the statement
    // would declare a variable named bytes.
    EXPECT_EQ(CatchError([&] { XICCBasedColorspace{bytes}; }), XErrPixmapAlloc) << inputs;
  }
}

}  // namespace
}  // namespace inkvale
