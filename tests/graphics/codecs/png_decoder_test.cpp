/*
 * Checks the PNG decoder in two ways: against libpng and interlaced twins on the PngSuite images,
 * which are skipped where the test data lacks them, and against tiny files put together here. Such
 * a file is a Header followed by chunks, with Idat packing rows that already carry their filter
 * bytes. One test bypasses files and calls UnfilterPngRow directly.
 */
#include <zlib.h>

#include "graphics/codecs/png_filters.h"
#include "support/images.h"
#include "support/libpng_reader.h"

namespace inkvale::test {
namespace {

using namespace std::string_literals;

const std::string kSignature = "\x89PNG\r\n\x1A\n";

// The last four bytes are fixed text and no checksum of the data, so the cases that expect samples
// rely on a decoder that does not verify it.
std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(data.size()) + type + data + "CRC?";
}

// `methods` holds the compression, filter and interlace bytes. Its default needs the s suffix, as
// a plain literal would end at the first zero.
std::string Header(uint32_t width, uint32_t height, char depth, char colorType,
                   const std::string& methods = "\0\0\0"s) {
  return kSignature +
         Chunk("IHDR", BigEndian(width) + BigEndian(height) + depth + colorType + methods);
}

std::string Deflate(const std::string& rows) {
  // compressBound gives the worst case, so compress has room; it then sets `size` to the length
  // really used.
  XBytes packed(compressBound(rows.size()));
  uLongf size = packed.size();
  compress(packed.data(), &size, AsBytes(rows).data(), rows.size());
  return std::string(AsText({packed.data(), size}));
}

std::string Idat(const std::string& rows) { return Chunk("IDAT", Deflate(rows)); }

TEST(PngDecoder, AgreesWithLibpngOnTheConformanceImages) {
  const auto folder = FindTestData("images/pngsuite");
  if (!folder) GTEST_SKIP() << "needs images/pngsuite under INKVALE_TEST_DATA";
  for (const std::string& name : ListFolder(*folder)) {
    if (!name.ends_with(".png")) continue;
    SCOPED_TRACE(name);
    const std::string bytes = ReadFile(*folder / name);
    if (name.starts_with('x')) {
      // Names in x mark PngSuite's corrupt files. Which error they give is left open.
      DecodeError(bytes);
      continue;
    }
    const XLibpngImage expected = ReadWithLibpng(*folder / name);
    const XPixmap pixmap = Decode(bytes);
    ASSERT_EQ(pixmap.Width(), expected.width);
    ASSERT_EQ(pixmap.Height(), expected.height);
    EXPECT_TRUE(HasPixels(pixmap, [&](int x, int y) {
      const uint8_t* p = &expected.pixels[4 * (y * expected.width + x)];
      // Pixmaps hold colour multiplied by alpha, so the expected samples are scaled first. A gray
      // pixmap has two components, and only the first colour sample counts.
      if (pixmap.Components() == 2) return XSamples{Scaled(p[0], p[3]), p[3]};
      return XSamples{Scaled(p[0], p[3]), Scaled(p[1], p[3]), Scaled(p[2], p[3]), p[3]};
    }));
  }
}

// Interlaced or not, an image of each kind has the same pixels at a quarter of its size.
TEST(PngDecoder, ReducesEachKindOfInterlacedImageAsItsRowByRowTwin) {
  const auto folder = FindTestData("images/pngsuite");
  if (!folder) GTEST_SKIP() << "needs images/pngsuite under INKVALE_TEST_DATA";
  const XImageRequest quarter{.scale = {0.25, 0.25}};
  int pairs = 0;
  for (const std::string& name : ListFolder(*folder)) {
    if (!name.starts_with("basi")) continue;
    SCOPED_TRACE(name);
    const auto reduced = [&](const std::string& file) {
      return SamplesOf(DecodeImageFor(AsBytes(ReadFile(*folder / file)), quarter)->pixmap);
    };
    const XSamples interlaced = reduced(name);
    // The fifth character is the colour type: 0 and 4 are gray, with two samples a pixel, and the
    // others give four.
    EXPECT_EQ(interlaced.size(), 8 * 8 * (name[4] == '0' || name[4] == '4' ? 2 : 4));
    EXPECT_EQ(interlaced, reduced("basn" + name.substr(4)));
    ++pairs;
  }
  EXPECT_GT(pairs, 0);
}

TEST(PngDecoder, ExpandsSamplesAndToleratesOddData) {
  std::string byteByByte;
  for (const char byte : Deflate("\0\7\7\7\7\7\7\0\7\7\7\7\7\7"s)) {
    // Each byte of the zlib stream gets its own chunk after an empty one, so inflating must carry
    // on across chunk borders.
    byteByByte += Chunk("IDAT", "") + Chunk("IDAT", {byte});
  }
  XSamples sevens;
  for (int i = 0; i < 12; ++i) sevens.insert(sevens.end(), {7, 255});

  // In the Average row, 1 + (0 + 10) / 2 gives 6, then 1 + (6 + 20) / 2 gives 14. Palette index 3
  // lies past the single entry and becomes opaque black, as do missing samples, while an unknown
  // filter leaves its bytes as they are.
  const struct {
    std::string_view what;
    std::string file;
    XSamples samples;
  } cases[] = {
      {"two bits of gray", Header(2, 1, 2, 0) + Idat("\0\x90"s), {170, 255, 85, 255}},
      {"a key of 16 bits",
       Header(2, 1, 16, 0) + Chunk("tRNS", "\x12\x34") + Idat("\0\x12\x34\x12\x35"s),
       {0, 0, 0x12, 255}},
      {"a late, short palette",
       Header(2, 1, 8, 3) + Idat("\0\0\3"s) + Chunk("tRNS", "\x33") + Chunk("PLTE", "\xFF\x64\5"),
       {51, 20, 1, 51, 0, 0, 0, 255}},
      {"Sub and Average",
       Header(2, 2, 8, 0) + Idat("\1\x0A\x0A\3\1\1"),
       {10, 255, 20, 255, 6, 255, 14, 255}},
      {"an unknown filter", Header(1, 1, 8, 0) + Idat("\x09\x40"), {0x40, 255}},
      {"too little data",
       Header(2, 2, 8, 0) + Idat("\0\x40"s),
       {0x40, 255, 0, 255, 0, 255, 0, 255}},
      {"empty and tiny chunks", Header(6, 2, 8, 0) + byteByByte, sevens},
  };
  for (const auto& c : cases) EXPECT_EQ(SamplesOf(Decode(c.file)), c.samples) << c.what;
}

TEST(PngDecoder, PredictsAsPaethDefinedIt) {
  for (int left = 0; left < 256; left += 3) {
    for (int up = 0; up < 256; up += 3) {
      for (int corner = 0; corner < 256; ++corner) {
        const auto distance = [&](int value) { return std::abs(left + up - corner - value); };
        // Strict comparisons settle ties in the order left, up, corner. For 3, 6 and 4 the
        // estimate is 5, up and corner are both 1 away, and up wins.
        int nearest = left;
        if (distance(up) < distance(nearest)) nearest = up;
        if (distance(corner) < distance(nearest)) nearest = corner;

        // The first pixel is predicted from `corner` above it, so it unfilters to `left`, modulo
        // 256. The second stores 0 and so becomes the bare prediction.
        uint8_t row[] = {static_cast<uint8_t>(left - corner), 0};
        const uint8_t above[] = {static_cast<uint8_t>(corner), static_cast<uint8_t>(up)};
        UnfilterPngRow(4, row, above, 1);
        ASSERT_EQ(row[1], nearest) << left << ' ' << up << ' ' << corner;
      }
    }
  }
}

TEST(PngDecoder, ReadsTheResolutionInMetresOnly) {
  const auto resolution = [](char unit) {
    // 3780 pixels a metre times 0.0254 is 96.012 dpi. A zero density falls back to 96.
    const std::string phys = Chunk("pHYs", BigEndian(3780) + BigEndian(0) + unit);
    return Decode(Header(1, 1, 8, 0) + phys + Idat("\0\0"s)).Resolution();
  };
  EXPECT_EQ(resolution(1).x, 96.01200103759766);
  EXPECT_EQ(resolution(1).y, 96);
  EXPECT_EQ(resolution(0).x, 96);
}

TEST(PngDecoder, NamesEachFault) {
  // These are 33 bytes: the signature's 8, then 8 of length and type, 13 of data and 4 of CRC.
  // Cutting at 19 therefore ends inside the data, and at 32 inside the CRC.
  const std::string gray = Header(1, 1, 8, 0);
  const struct {
    std::string file;
    int code;
  } cases[] = {
      {kSignature + Chunk("IHDR", "short"), -159},
      {Header(0x80000000, 1, 8, 0), -160},
      {Header(1, 0, 8, 0), -161},
      {Header(1, 1, 3, 0), -162},
      {Header(1, 1, 4, 2), -163},
      {Header(1, 1, 16, 3), -164},
      {Header(1, 1, 4, 4), -165},
      {Header(1, 1, 4, 6), -166},
      {Header(1, 1, 8, 5), -167},
      {Header(1, 1, 8, 0, "\1\0\0"s), -168},
      {Header(1, 1, 8, 0, "\0\1\0"s), -169},
      {Header(1, 1, 8, 0, "\0\0\2"s), -170},
      {gray + Chunk("tRNS", "x"), -171},
      {gray + Chunk("IDAT", "not zlib"), -172},
      {gray + Chunk("IDAT", Deflate("\0\0"s) + "more"), -173},
      {gray + Chunk("IDAT", Deflate("\0"s) + "more"), -174},
      {gray.substr(0, 19), -175},
      {gray + Chunk("pHYs", "x"), -175},
      {gray.substr(0, 32), -176},
      {kSignature + Chunk("IDAT", ""), -177},
      {gray + Idat("\0\0"s).substr(0, 12), -179},
      // More than the data can hold, than an image may have, and than 32 bits can count.
      {Header(1000, 1000, 8, 0) + Idat("\0\0"s), -181},
      {Header(20000, 20000, 1, 0) + Chunk("IDAT", std::string(50000, 0)), -181},
      {Header(0x7FFFFFFF, 0x7FFFFFFF, 16, 6) + Idat("\0\0"s), -181},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeError(c.file), c.code);
}

}  // namespace
}  // namespace inkvale::test
