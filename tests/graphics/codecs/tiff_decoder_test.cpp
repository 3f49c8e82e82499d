#include <tiffio.h>

#include <cstdarg>
#include <map>

#include "support/images.h"

namespace inkvale::test {
namespace {

using namespace std::string_literals;
using XTags = std::map<int, uint32_t>;

/// One uncompressed gray pixel, but for `tags`. Each tag has one value, of the type LONG.
std::string Tiff(XTags tags, const std::string& data = "\x40\0"s) {
  tags.insert({{TIFFTAG_IMAGEWIDTH, 1},
               {TIFFTAG_IMAGELENGTH, 1},
               {TIFFTAG_BITSPERSAMPLE, 8},
               {TIFFTAG_COMPRESSION, COMPRESSION_NONE},
               {TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK},
               {TIFFTAG_STRIPOFFSETS, 8},
               {TIFFTAG_STRIPBYTECOUNTS, data.size()}});
  std::string file = "MM\0*"s + BigEndian(8 + data.size()) + data + BigEndian(tags.size(), 2);
  for (const auto& [tag, value] : tags) {
    file += BigEndian(tag, 2) + BigEndian(TIFF_LONG, 2) + BigEndian(1) + BigEndian(value);
  }
  return file + BigEndian(0);
}

TEST(TiffDecoder, AssumesInchesAnd96Dpi) {
  const struct {
    XTags tags;
    double x, y;
  } cases[] = {
      {{}, 96, 96},
      {{{TIFFTAG_XRESOLUTION, 200}, {TIFFTAG_YRESOLUTION, 100}}, 200, 100},
      {{{TIFFTAG_XRESOLUTION, 100}, {TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER}}, 254, 96},
  };
  for (const auto& c : cases) {
    const XResolution resolution = Decode(Tiff(c.tags)).Resolution();
    EXPECT_EQ(resolution.x, c.x);
    EXPECT_EQ(resolution.y, c.y);
  }
}

TEST(TiffDecoder, PremultipliesOnceWhateverTheKindOfAlpha) {
  const struct {
    uint32_t photometric, alpha;
    std::string data;
    XSamples pixel;
  } cases[] = {
      {PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, "\xFF\x64\5\x33", {51, 20, 1, 51}},
      {PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA, "\xFF\x14\1\x33", {51, 20, 1, 51}},
      {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, "\x64\x33", {20, 20, 20, 51}},
      {PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, "\x14\x33", {20, 20, 20, 51}},
  };
  for (const auto& c : cases) {
    const XTags tags{{TIFFTAG_PHOTOMETRIC, c.photometric},
                     {TIFFTAG_SAMPLESPERPIXEL, c.data.size()},
                     {TIFFTAG_EXTRASAMPLES, c.alpha}};
    EXPECT_EQ(SamplesOf(Decode(Tiff(tags, c.data))), c.pixel) << &c - cases;
  }
}

TEST(TiffDecoder, RefusesWhatItCannotAfford) {
  const XTags tooCostly[] = {
      {{TIFFTAG_IMAGEWIDTH, 12000}, {TIFFTAG_IMAGELENGTH, 12000}},
      {{TIFFTAG_TILEWIDTH, 16384}, {TIFFTAG_TILELENGTH, 16384}},
      {{TIFFTAG_IMAGEWIDTH, 4000}, {TIFFTAG_SAMPLESPERPIXEL, 60000}},
  };
  for (XTags tags : tooCostly) {
    tags[TIFFTAG_COMPRESSION] = COMPRESSION_PACKBITS;
    EXPECT_EQ(DecodeError(Tiff(tags)), XErrPixmapAlloc);
  }
  EXPECT_FALSE(DecodeImage(AsBytes(Tiff({{TIFFTAG_COMPRESSION, COMPRESSION_JBIG}}))));
}

TEST(TiffDecoder, LeavesTheHostsHandlersAlone) {
  static int calls;
  const TIFFErrorHandler count = [](const char*, const char*, va_list) { ++calls; };
  const TIFFErrorHandler onError = TIFFSetErrorHandler(count);
  const TIFFErrorHandler onWarning = TIFFSetWarningHandler(count);
  EXPECT_TRUE(DecodeImage(AsBytes(Tiff({{60000, 1}}))));
  EXPECT_FALSE(DecodeImage(AsBytes(Tiff({{TIFFTAG_IMAGEWIDTH, 0}}))));
  EXPECT_EQ(TIFFSetErrorHandler(onError), count);
  EXPECT_EQ(TIFFSetWarningHandler(onWarning), count);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace inkvale::test
