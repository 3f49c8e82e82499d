#include <lzma.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
      // Too many pixels to read for a smaller image, and too many to hold whole.
      {{TIFFTAG_IMAGEWIDTH, 20000}, {TIFFTAG_IMAGELENGTH, 20000}},
      {{TIFFTAG_TILEWIDTH, 16384}, {TIFFTAG_TILELENGTH, 16384}},
      {{TIFFTAG_IMAGEWIDTH, 4000}, {TIFFTAG_SAMPLESPERPIXEL, 60000}},
      // 12,000 pixels square fit when reduced, but not their one strip of 432 MB.
      {{TIFFTAG_IMAGEWIDTH, 12000},
       {TIFFTAG_IMAGELENGTH, 12000},
       {TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB},
       {TIFFTAG_SAMPLESPERPIXEL, 3}},
  };
  for (XTags tags : tooCostly) {
    tags[TIFFTAG_COMPRESSION] = COMPRESSION_PACKBITS;
    EXPECT_EQ(DecodeError(Tiff(tags)), XErrPixmapAlloc);
  }
  EXPECT_FALSE(DecodeImage(AsBytes(Tiff({{TIFFTAG_COMPRESSION, COMPRESSION_JBIG}}))));
}

/// The first five columns of RgbPattern, again and again.
XSamples RepeatedRgbPattern(int x, int y) { return RgbPattern(x % 5, y); }

/// An RGB image of `width` by 3 pixels in RepeatedRgbPattern, written by libtiff with
/// `compression`.
std::string CompressedTiff(uint16_t compression, int width = 5) {
  const XScratchFolder folder;
  const std::string path = folder / "image.tiff";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  EXPECT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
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
    std::vector<uint8_t> row(3 * width);
    for (int x = 0; x < width; ++x) {
      const XSamples pixel = RepeatedRgbPattern(x, y);
      std::copy_n(pixel.begin(), 3, row.begin() + 3 * x);
    }
    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
  }
  TIFFClose(tiff);
  return ReadFile(path);
}

TEST(TiffDecoder, ReadsEveryCompressionWhoseLibraryStaysWithinBounds) {
  for (const uint16_t compression : {COMPRESSION_ZSTD, COMPRESSION_WEBP, COMPRESSION_LZMA}) {
    ASSERT_TRUE(TIFFIsCODECConfigured(compression)) << compression;
    const std::string file = CompressedTiff(compression);
    EXPECT_TRUE(HasPixels(Decode(file), RgbPattern)) << compression;
  }
}

// Reduced, a tiled image is read a row of tiles at a time; each pixel is the mean of four.
TEST(TiffDecoder, ReducesATiledImageInItsPlaces) {
  const auto sample = [](int x, int y, int k) {
    return (x * x * 3 + y * y * 5 + x * y + k * 80) % 256;
  };
  const XScratchFolder folder;
  const std::string path = folder / "tiled.tiff";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 40);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 36);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  for (int top = 0; top < 36; top += 16) {
    for (int left = 0; left < 40; left += 16) {
      std::vector<uint8_t> tile(16 * 16 * 3);
      for (int i = 0; i < 16 * 16 * 3; ++i) {
        tile[i] = static_cast<uint8_t>(sample(left + i / 3 % 16, top + i / 48, i % 3));
      }
      ASSERT_GT(TIFFWriteTile(tiff, tile.data(), left, top, 0, 0), 0);
    }
  }
  TIFFClose(tiff);
  const std::string file = ReadFile(path);
  const XPixmap reduced =
      std::move(DecodeImageFor(AsBytes(file), {.maxBytes = 20 * 18 * 4})->pixmap);
  ASSERT_EQ(reduced.Width(), 20);
  ASSERT_EQ(reduced.Height(), 18);
  EXPECT_TRUE(HasPixels(reduced, [&](int x, int y) {
    XSamples pixel;
    for (int k = 0; k < 3; ++k) {
      const int sum = sample(2 * x, 2 * y, k) + sample(2 * x + 1, 2 * y, k) +
                      sample(2 * x, 2 * y + 1, k) + sample(2 * x + 1, 2 * y + 1, k);
      pixel.push_back((sum + 2) / 4);
    }
    pixel.push_back(255);
    return pixel;
  }));
}

/// Sets the little-endian CRC32 of `file[start, end)` at `end`.
void SetCrc32(std::string& file, size_t start, size_t end) {
  const uint32_t crc = crc32_z(0, AsBytes(file).data() + start, end - start);
  for (int i = 0; i < 4; ++i) file[end + i] = static_cast<char>(crc >> 8 * i);
}

TEST(TiffDecoder, RefusesLzmaWhoseDictionaryIsTooLargeOrWhoseStreamIsDamaged) {
  // Wide enough that LZMA packs the strip; five pixels it stores.
  const std::string file = CompressedTiff(COMPRESSION_LZMA, 64);
  const size_t stream = file.find("\xFD\x37zXZ");
  const size_t end = file.find("YZ", stream) + 2;  // The footer ends with these.
  const size_t header = stream + 12;  // After the stream header. Its size is in its first byte.
  const size_t headerEnd = header + (static_cast<uint8_t>(file[header]) + 1) * 4 - 4;

  // The LZMA2 filter comes last, and its one property byte names 2 or 3 times a power of two.
  const struct {
    uint8_t code;
    bool decodes;
  } dictionaries[] = {{28, true}, {29, false}, {40, false}};  // 64 MiB, 96 MiB, 4 GiB
  for (const auto& c : dictionaries) {
    std::string claims = file;
    ASSERT_EQ(claims.substr(headerEnd - 3, 2), "\x21\x01"s);
    claims[headerEnd - 1] = static_cast<char>(c.code);
    SetCrc32(claims, header, headerEnd);
    const std::optional<XPixmap> image = DecodeImage(AsBytes(claims));
    EXPECT_EQ(image.has_value(), c.decodes) << int{c.code};
    if (image) {
      EXPECT_TRUE(HasPixels(*image, RepeatedRgbPattern));
    }
  }

  // liblzma would refuse a damaged block header itself, and leave a blank strip. The index and the
  // footer it never reaches: libtiff stops it once the strip is full.
  const size_t indexCrc = end - 16;  // Before the 12 bytes of the footer.
  for (const size_t damaged : {headerEnd, indexCrc, end - 1}) {
    std::string broken = file;
    broken[damaged] ^= 1;
    EXPECT_FALSE(DecodeImage(AsBytes(broken))) << damaged - stream;
  }
}

/// A .xz stream of one block for each of `blocks`, with the integrity check `check`, and where
/// each block starts.
struct XXzStream {
  std::string bytes;
  std::vector<size_t> blockStarts;
};

XXzStream EncodeXz(const std::vector<std::string>& blocks, lzma_check check) {
  lzma_options_lzma options;
  EXPECT_FALSE(lzma_lzma_preset(&options, 0));
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_stream_encoder(&stream, filters, check), LZMA_OK);
  std::string out(1 << 16, '\0');
  stream.next_out = reinterpret_cast<uint8_t*>(out.data());
  stream.avail_out = out.size();
  std::vector<size_t> starts;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // A full flush ends the block, and the next data begins another.
    starts.push_back(i == 0 ? 12 : stream.total_out);  // The stream header has 12 bytes.
    stream.next_in = reinterpret_cast<const uint8_t*>(blocks[i].data());
    stream.avail_in = blocks[i].size();
    while (lzma_code(&stream, i + 1 < blocks.size() ? LZMA_FULL_FLUSH : LZMA_FINISH) == LZMA_OK) {
    }
  }
  out.resize(stream.total_out);
  lzma_end(&stream);
  return {out, starts};
}

/// Makes the block at `start` claim the LZMA2 dictionary of `code`, and mends its header's CRC32.
void ClaimDictionary(std::string& xz, size_t start, uint8_t code) {
  const size_t headerEnd = start + (static_cast<uint8_t>(xz[start]) + 1) * 4 - 4;
  const size_t filter = xz.find("\x21\x01"s, start);  // LZMA2, with one property byte
  ASSERT_LT(filter, headerEnd);
  xz[filter + 2] = static_cast<char>(code);
  SetCrc32(xz, start, headerEnd);
}

// libtiff writes one block without a check, but other writers take liblzma's defaults, and any
// block of the stream may claim the largest dictionary.
TEST(TiffDecoder, ReadsLzmaOfAnyCheckAndBlocksWithinTheDictionaryBound) {
  // A row of 16 gray pixels, the one at x of 16 x.
  std::string row;
  for (int x = 0; x < 16; ++x) row += static_cast<char>(GrayPattern(x, 0)[0]);
  const auto gray = [](int x, int) { return XSamples(3, GrayPattern(x, 0)[0]); };
  constexpr uint8_t k128MiB = 30;
  const struct {
    lzma_check check;
    int blocks;
    std::optional<int> claimingBlock;
    bool decodes;
  } cases[] = {
      {LZMA_CHECK_NONE, 1, std::nullopt, true},  {LZMA_CHECK_CRC32, 1, std::nullopt, true},
      {LZMA_CHECK_CRC64, 1, std::nullopt, true}, {LZMA_CHECK_SHA256, 1, std::nullopt, true},
      {LZMA_CHECK_CRC64, 2, std::nullopt, true}, {LZMA_CHECK_SHA256, 2, std::nullopt, true},
      {LZMA_CHECK_CRC64, 2, 0, false},           {LZMA_CHECK_CRC64, 2, 1, false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> blocks =
        c.blocks == 1 ? std::vector{row} : std::vector{row.substr(0, 8), row.substr(8)};
    XXzStream xz = EncodeXz(blocks, c.check);
    ASSERT_EQ(xz.blockStarts.size(), blocks.size());
    if (c.claimingBlock) ClaimDictionary(xz.bytes, xz.blockStarts[*c.claimingBlock], k128MiB);
    const std::string file =
        Tiff({{TIFFTAG_IMAGEWIDTH, 16}, {TIFFTAG_COMPRESSION, COMPRESSION_LZMA}}, xz.bytes);
    const std::optional<XPixmap> image = DecodeImage(AsBytes(file));
    EXPECT_EQ(image.has_value(), c.decodes) << "case " << &c - cases;
    if (image) {
      EXPECT_TRUE(HasPixels(*image, gray)) << "case " << &c - cases;
    }
  }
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
