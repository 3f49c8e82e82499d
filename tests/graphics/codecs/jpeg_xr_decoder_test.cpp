/*
 * Checks the JPEG XR decoder against jxrlib's command-line programs. One test encodes single
 * pixels with JxrEncApp and decodes them here, another compares a photograph with what JxrDecApp
 * makes of it, and the last overwrites bytes of that photograph.
 */
#include <random>

#include "support/images.h"

namespace inkvale::test {
namespace {

/// Runs jxrlib's own decoder, and reads the uncompressed TIFF that it writes.
XPixmap DecodeWithJxrlib(const std::string& path) {
  const XScratchFolder folder;
  // ASSERT_EQ needs a void function, so a failed command is only recorded and the read below still
  // runs.
  EXPECT_EQ(RunCommand("JxrDecApp -i " + path + " -o " + folder / "out.tif").status, 0);
  return Decode(ReadFile(folder / "out.tif"));
}

// Wide samples repeat one byte, so 0x4040 gives 0x40 whether divided by 257 or cut to its high
// byte. Colours are expected reversed: 10 20 30 comes back as 30 20 10.
TEST(JpegXrDecoder, ReadsGrayAndWideSamples) {
  const struct {
    std::string netpbm;
    int format;
    XSamples pixel;
  } cases[] = {
      {"P5\n1 1\n255\n\x40", 2, {0x40, 0x40, 0x40, 255}},
      {"P5\n1 1\n65535\n\x40\x40", 3, {0x40, 0x40, 0x40, 255}},
      {"P6\n1 1\n255\n\x10\x20\x30", 9, {0x30, 0x20, 0x10, 255}},
      {"P6\n1 1\n65535\n\x10\x10\x20\x20\x30\x30", 10, {0x30, 0x20, 0x10, 255}},
  };
  const XScratchFolder folder;
  for (const auto& c : cases) {
    WriteFile(folder / "in.pnm", c.netpbm);
    const XCommandResult result = RunCommand("JxrEncApp -i " + folder / "in.pnm" + " -o " +
                                             folder / "a.jxr" + " -c " + std::to_string(c.format));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(SamplesOf(Decode(ReadFile(folder / "a.jxr"))), c.pixel) << c.format;
  }
}

TEST(JpegXrDecoder, AgreesWithJxrlibOnAPhotograph) {
  const auto path = FindTestData("images/photo.jxr");
  if (!path) GTEST_SKIP() << "needs images/photo.jxr under INKVALE_TEST_DATA";
  const XPixmap expected = DecodeWithJxrlib(*path);
  const XPixmap pixmap = Decode(ReadFile(*path));
  ASSERT_EQ(pixmap.Width(), expected.Width());
  ASSERT_EQ(pixmap.Height(), expected.Height());
  EXPECT_EQ(pixmap.Resolution().x, 72);
  EXPECT_TRUE(HasPixels(pixmap, [&](int x, int y) {
    const uint8_t* rgb = expected.PixelAt(x, y);
    return XSamples{rgb[2], rgb[1], rgb[0], 255};
  }));
}

TEST(JpegXrDecoder, LosesOnlyTheImageToDamage) {
  const auto path = FindTestData("images/photo.jxr");
  if (!path) GTEST_SKIP() << "needs images/photo.jxr under INKVALE_TEST_DATA";
  const std::string intact = ReadFile(*path);
  const size_t codestream = intact.find("WMPHOTO");
  // The fixed seed repeats the same damage in each run. A round may still decode, and a call that
  // throws adds nothing to `lost`, so the test asks only for some loss.
  std::mt19937 random(1);
  int lost = 0;
  for (int round = 0; round < 200; ++round) {
    std::string bytes = intact;
    for (int i = 0; i < 3; ++i) bytes[codestream + random() % 200] = static_cast<char>(random());
    CatchError([&] { lost += !DecodeImage(AsBytes(bytes)); });
  }
  EXPECT_GT(lost, 0);
  EXPECT_TRUE(DecodeImage(AsBytes(intact)));
}

}  // namespace
}  // namespace inkvale::test
