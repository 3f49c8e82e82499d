/*
 * Opens the built-in CMYK profile with Little CMS and compares the colours it predicts with
 * measured patches of a press. The comparison is skipped when the measurements are not at hand;
 * the check of the profile's class runs regardless.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <sstream>

#include "support/files.h"

namespace inkvale::test {
namespace {

TEST(CmykProfile, MeetsTheMeasuredPatchesOfThePress) {
  using XProfile = XHandle<void, cmsCloseProfile>;
  const XProfile press(cmsOpenProfileFromMem(GetCmykProfile().data(), GetCmykProfile().size()));
  ASSERT_TRUE(press);
  EXPECT_EQ(cmsGetDeviceClass(press.get()), cmsSigOutputClass);

  const auto path = FindTestData("colour/swop-tr003.ti3");
  if (!path) GTEST_SKIP() << "needs colour/swop-tr003.ti3 under INKVALE_TEST_DATA";
  const XProfile lab(cmsCreateLab4Profile(nullptr));
  // The absolute intent keeps the colour of the paper, which the measurements include; a relative
  // one would map it to white.
  const XHandle<void, cmsDeleteTransform> transform(cmsCreateTransform(
      press.get(), TYPE_CMYK_DBL, lab.get(), TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0));
  ASSERT_TRUE(transform);

  const std::string file = ReadFile(*path);
  // The last match is the data itself, since "BEGIN_DATA_FORMAT" earlier in the file starts with
  // the same letters. The sizeof counts the closing NUL and so also skips the line break.
  std::istringstream rows(file.substr(file.rfind("BEGIN_DATA") + sizeof "BEGIN_DATA"));
  constexpr int kPatches = 1617;
  double sum = 0;
  double worst = 0;
  for (int patch = 0; patch < kPatches; ++patch) {
    double fields[11];  // a number, CMYK, XYZ and Lab
    for (double& field : fields) ASSERT_TRUE(rows >> field);
    const cmsCIELab measured{fields[8], fields[9], fields[10]};
    cmsCIELab predicted;
    // Reads the four inks from fields 1 to 4, past the patch number.
    cmsDoTransform(transform.get(), &fields[1], &predicted, 1);
    const double error = cmsDeltaE(&measured, &predicted);
    sum += error;
    worst = std::max(worst, error);
  }
  EXPECT_LT(sum / kPatches, 3);
  EXPECT_LT(worst, 7);
}

}  // namespace
}  // namespace inkvale::test
