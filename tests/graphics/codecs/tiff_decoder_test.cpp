#include <tiffio.h>

#include <algorithm>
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

/// An RGB image of 5 by 3 pixels, written by libtiff with `compression`.
std::string CompressedTiff(uint16_t compression) {
  const XScratchFolder folder;
  const std::string path = folder / "image.tiff";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  EXPECT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 5);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_WEBP) TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
  for (uint32_t y = 0; y < 3; ++y) {
    uint8_t row[15];
    for (int x = 0; x < 5; ++x) {
      const XSamples pixel = RgbPattern(x, y);
      std::copy_n(pixel.begin(), 3, row + 3 * x);
    }
    EXPECT_EQ(TIFFWriteScanline(tiff, row, y, 0), 1);
  }
  TIFFClose(tiff);
  return ReadFile(path);
}

TEST(TiffDecoder, ReadsEveryCompressionWhoseLibraryStaysWithinBounds) {
  for (const uint16_t compression : {COMPRESSION_ZSTD, COMPRESSION_WEBP}) {
    ASSERT_TRUE(TIFFIsCODECConfigured(compression)) << compression;
    const std::string file = CompressedTiff(compression);
    EXPECT_TRUE(HasPixels(Decode(file), RgbPattern)) << compression;
  }
  // liblzma reserves what the stream claims for its dictionary, whatever libtiff allows.
  ASSERT_TRUE(TIFFIsCODECConfigured(COMPRESSION_LZMA));
  EXPECT_FALSE(DecodeImage(AsBytes(CompressedTiff(COMPRESSION_LZMA))));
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
