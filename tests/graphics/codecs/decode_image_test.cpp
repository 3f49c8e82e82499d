/*
 * Decodes small images and compares their pixels, size, resolution and colour space with what is
 * expected. The expected pixels come from functions of the coordinates: fixtures have a pattern
 * each, and files encoded during a test are predicted from the same function that filled them.
 * Requests with a scale, a byte limit or a memory budget then show when an image is halved,
 * quartered or cut to an eighth, and when it is refused. The last tests feed in bytes that are no
 * image, and damaged fixtures.
 */
#include "graphics/codecs/decode_image.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/memory_budget.h"
#include "graphics/codecs/write_image.h"
#include "support/images.h"

namespace inkvale::test {
namespace {

// The JPEG XR fixture is decoded with blue first, so the expected red and blue change places while
// alpha stays last.
XSamples BgraPattern(int x, int y) {
  XSamples pixel = RgbaPattern(x, y);
  std::swap(pixel[0], pixel[2]);
  return pixel;
}

// The JPEG fixtures are lossy and may differ a little from their pattern; the others must match it
// exactly. The damage test uses the same files as its starting point.
const struct {
  std::string name;
  const XColorSpace& space;
  XSamples (*pattern)(int, int);
  int tolerance;
} kFixtures[] = {
    {"rgb.jpg", GetDeviceRgb(), RgbPattern, 4},
    {"progressive.jpg", GetDeviceRgb(), RgbPattern, 4},
    {"gray.jpg", GetDeviceGray(), GrayPattern, 2},
    {"cmyk.jpg", GetDeviceCmyk(), CmykPattern, 4},
    {"rgba.png", GetDeviceRgb(), RgbaPattern, 0},
    {"indexed-interlaced.png", GetDeviceRgb(), RgbPattern, 0},
    {"rgb.tiff", GetDeviceRgb(), RgbPattern, 0},
    {"rgba.jxr", GetDeviceBgr(), BgraPattern, 0},
};

TEST(DecodeImage, GivesThePremultipliedPixelsOfEachFormat) {
  for (const auto& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const XPixmap pixmap = Decode(ReadImageFixture(fixture.name));
    // Compares addresses: the pixmap must refer to the very object that the GetDevice function
    // returns, not to an equal one.
    ASSERT_EQ(pixmap.ColorSpace(), &fixture.space);
    EXPECT_EQ(pixmap.Width(), 16);
    EXPECT_EQ(pixmap.Height(), 12);
    EXPECT_EQ(pixmap.Resolution().x, 96);
    EXPECT_EQ(pixmap.Resolution().y, 96);
    EXPECT_TRUE(HasPixels(pixmap, fixture.pattern, fixture.tolerance));
  }
}

/// An RGB image of `width` by `height` in `format`, its samples from `sample(x, y, k)`.
std::string Encoded(XImageFormat format, int width, int height,
                    const std::function<int(int, int, int)>& sample) {
  // A pixel takes four bytes here, red, green, blue and an opaque alpha, which is why the byte
  // limits in the tests multiply by 4.
  XPixmap pixmap(&GetDeviceRgb(), width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < 3; ++k) pixmap.PixelAt(x, y)[k] = static_cast<uint8_t>(sample(x, y, k));
      pixmap.PixelAt(x, y)[3] = 255;
    }
  }
  const XScratchFolder folder;
  WriteImageFile({pixmap, 100}, format, folder / "image");
  return ReadFile(folder / "image");
}

// Squares of 4 pixels, black and white: reduced by 8, they are a flat grey.
int Checkers(int x, int y, int) { return (x / 4 + y / 4) % 2 * 255; }

TEST(DecodeImage, DecodesSmallerOnlyWhereTheDeviceShowsItSmallerOrMemoryRequires) {
  // 12288 bytes. One byte less forces the half size, 32 by 24, which takes 3072. An eighth is the
  // smallest reduction: a limit of 4 bytes still gives 8 by 6 pixels, although they take 192. A
  // scale of 0 asks for no reduction, and of two different scales the larger decides.
  constexpr int64_t kWholeBytes = 64 * 48 * 4;
  const struct {
    XPoint scale;
    int64_t maxBytes;
    bool mayReduce;
    int width;
  } cases[] = {
      // Device pixels for each pixel of the image, as if it had 96 dpi.
      {{0, 0}, kMaxImageBytes, true, 64},
      {{1, 1}, kMaxImageBytes, true, 64},
      {{0.51, 0.51}, kMaxImageBytes, true, 64},
      {{0.5, 0.5}, kMaxImageBytes, true, 32},
      {{0.25, 0.25}, kMaxImageBytes, true, 16},
      {{0.01, 0.01}, kMaxImageBytes, true, 8},
      // Squeezed along one side only, it still needs every pixel along the other.
      {{1.0 / 16, 1}, kMaxImageBytes, true, 64},
      {{1, 1.0 / 16}, kMaxImageBytes, true, 64},
      {{1.0 / 16, 0.5}, kMaxImageBytes, true, 32},
      {{0, 0}, kWholeBytes, true, 64},
      {{0, 0}, kWholeBytes - 1, true, 32},
      {{0, 0}, 4, true, 8},
      {{0.01, 0.01}, kWholeBytes, false, 64},
  };
  for (const XImageFormat format : {XFormatJpeg, XFormatPng, XFormatTiff}) {
    const std::string file = Encoded(format, 64, 48, Checkers);
    const XResolution whole = Decode(file).Resolution();
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", case " << &c - cases);
      // Makes up for the resolution that the format stored, so that the same row of the table
      // tests the same threshold in all three: for a file of 192 dpi, a scale of 0.5 would be
      // passed as 1.
      const XPoint scale = {c.scale.x * whole.x / 96, c.scale.y * whole.y / 96};
      const XDecodedImage image =
          DecodeImageFor(AsBytes(file),
                         {.scale = scale, .maxBytes = c.maxBytes, .mayReduce = c.mayReduce})
              .value();
      ASSERT_EQ(image.pixmap.Width(), c.width);
      EXPECT_EQ(image.pixmap.Height(), c.width * 3 / 4);
      EXPECT_EQ(image.isReduced, c.width < 64);
      // The image keeps its size on the page.
      EXPECT_DOUBLE_EQ(image.pixmap.Resolution().x, whole.x * c.width / 64);
      EXPECT_DOUBLE_EQ(image.pixmap.Resolution().y, whole.y * c.width / 64);
      // At a width of 8 a pixel covers two black and two white squares, so no single square
      // predicts it.
      if (c.width > 8) {
        EXPECT_TRUE(HasPixels(
            image.pixmap,
            [&](int x, int y) -> XSamples {
              // At most 4 by 4 source pixels go into one here, and they lie within one square, so
              // the top left one stands for all: at a width of 16, pixel 3 covers columns 12 to
              // 15.
              return {Checkers(x * 64 / c.width, y * 64 / c.width, 0)};
            },
            8));
      }
    }
    // What must come whole and does not fit is refused, not reduced.
    EXPECT_EQ(CatchError([&] {
                DecodeImageFor(AsBytes(file), {.maxBytes = kWholeBytes - 1, .mayReduce = false});
              }),
              XErrPixmapAlloc)
        << format;
    // So is what does not fit what the call has left, even at an eighth.
    XMemoryBudget budget(8 * 6 * 4 - 1);
    // The budget is one byte short of the 192 that 8 by 6 pixels take. It comes last in the loop's
    // body, so that it ends before the next format is encoded and decoded.
    const XMemoryScope scope(budget);
    EXPECT_EQ(CatchError([&] { DecodeImageFor(AsBytes(file), {}); }), XErrPixmapAlloc) << format;
  }
}

// Each pixel of a smaller PNG or TIFF is the mean of those it stands for, in every component.
TEST(DecodeImage, AveragesThePixelsOfAReducedPngOrTiff) {
  // Neighbouring pixels differ irregularly and the components are shifted against each other, so
  // picking one pixel of a box, or mixing up components, would not pass for the mean.
  const auto sample = [](int x, int y, int k) {
    return (x * x * 31 + y * y * 17 + x * y * 7 + k * 53) % 256;
  };
  for (const XImageFormat format : {XFormatPng, XFormatTiff}) {
    const std::string file = Encoded(format, 40, 24, sample);
    // 240 bytes hold exactly the quarter size; the half size, 20 by 12, would take 960.
    const XPixmap reduced =
        std::move(DecodeImageFor(AsBytes(file), {.maxBytes = 10 * 6 * 4})->pixmap);
    ASSERT_EQ(reduced.Width(), 10) << format;
    EXPECT_TRUE(HasPixels(reduced, [&](int x, int y) {
      XSamples pixel;
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int i = 0; i < 16; ++i) sum += sample(4 * x + i % 4, 4 * y + i / 4, k);
        // Adding half the divisor rounds to the nearest value, with halves going up: a sum of 104
        // gives 7, and 103 gives 6.
        pixel.push_back((sum + 8) / 16);
      }
      pixel.push_back(255);
      return pixel;
    })) << format;
  }
}

/// An RGB PNG of `width` by `height`, its samples from `sample(x, y, k)`, written by libpng.
std::string LibpngRgb(int width, int height, const std::function<int(int, int, int)>& sample,
                      bool isInterlaced) {
  std::string file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng hands over its output piece by piece, and the callback finds the string through the
  // pointer registered by png_set_write_fn.
  const auto append = [](png_structp writer, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(writer))->append(reinterpret_cast<char*>(data), size);
  };
  png_set_write_fn(png, &file, append, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB,
               isInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(3 * width));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) {
    // i counts samples, not pixels: 7 is component 1 of pixel 2.
    for (int i = 0; i < 3 * width; ++i) rows[y][i] = static_cast<png_byte>(sample(i / 3, y, i % 3));
    // rows already has its full size, so these pointers stay valid until png_write_png has read
    // them.
    pointers.push_back(rows[y].data());
  }
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// The seven passes of an interlaced PNG fill all boxes at once, whose sums take two bytes a sample
// beside the result.
TEST(DecodeImage, AveragesAnInterlacedPngAsItsPassesComeIn) {
  const auto sample = [](int x, int y, int k) {
    return (x * x * 31 + y * y * 17 + x * y * 7 + k * 53) % 256;
  };
  const std::string file = LibpngRgb(40, 24, sample, true);
  ASSERT_EQ(Decode(file).Width(), 40);
  // 240 bytes of result and 480 of sums, 720 in all. With one byte less the next step is an
  // eighth, 5 by 3 pixels, which needs 180.
  constexpr int64_t kQuarterBytes = 10 * 6 * 4 * 3;
  const std::pair<int64_t, int> cases[] = {{kQuarterBytes, 10}, {kQuarterBytes - 1, 5}};
  for (const auto& [maxBytes, width] : cases) {
    const XPixmap reduced =
        std::move(DecodeImageFor(AsBytes(file), {.maxBytes = maxBytes})->pixmap);
    ASSERT_EQ(reduced.Width(), width);
    const int side = 40 / width;
    EXPECT_TRUE(HasPixels(reduced, [&](int x, int y) {
      XSamples pixel;
      for (int k = 0; k < 3; ++k) {
        int sum = 0, area = 0;
        for (int v = side * y; v < std::min(side * (y + 1), 24); ++v, area += side) {
          for (int u = side * x; u < side * (x + 1); ++u) sum += sample(u, v, k);
        }
        // The area is 16 or 64, since 40 and 24 divide by both sides; half of it is added to round
        // to the nearest.
        pixel.push_back((sum + area / 2) / area);
      }
      pixel.push_back(255);
      return pixel;
    })) << width;
  }
  // Where the sides do not divide, its boxes are those of the same image written row by row.
  const XImageRequest quarter{.scale = {0.25, 0.25}};
  const XPixmap interlaced =
      std::move(DecodeImageFor(AsBytes(LibpngRgb(41, 27, sample, true)), quarter)->pixmap);
  const XPixmap rowByRow =
      std::move(DecodeImageFor(AsBytes(LibpngRgb(41, 27, sample, false)), quarter)->pixmap);
  // The width is rounded up: ten boxes of four columns, and one for the single column left over.
  ASSERT_EQ(interlaced.Width(), 11);
  // Boxes cut off by the right and bottom edges must come out alike on both routes, although the
  // passes fill them in a different order.
  EXPECT_EQ(SamplesOf(interlaced), SamplesOf(rowByRow));
}

// Seven bytes are refused as a source even though they begin like a JPEG, while the eight of the
// GIF get as far as the question of format. Longer data with a JPEG's first bytes fails in
// decoding, with an error of its own. For the TIFF and JPEG XR beginnings the test asks just that
// the result is empty.
TEST(DecodeImage, RefusesWhatIsNoImage) {
  EXPECT_EQ(DecodeError(""), XErrImageSourceInvalid);
  EXPECT_EQ(DecodeError("\xFF\xD8short"), XErrImageSourceInvalid);
  EXPECT_EQ(DecodeError("GIF89a.."), XErrImageFormatUnknown);
  EXPECT_EQ(DecodeError("\xFF\xD8no image"), XErrJpegDecode);
  EXPECT_FALSE(DecodeImage(AsBytes("MMno image")));
  EXPECT_FALSE(DecodeImage(AsBytes("II\xBCno image")));
}

TEST(DecodeImage, SurvivesDamageInSilence) {
  // The generator's sequence is set by the standard, so a seed of 1 repeats the same damage on
  // every run.
  std::mt19937 random(1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const auto& fixture : kFixtures) {
    const std::string intact = ReadImageFixture(fixture.name);
    for (int round = 0; round < 100; ++round) {
      std::string bytes = intact;
      // The right side of an assignment is evaluated first, so the new value is drawn before its
      // position, in a fixed order.
      bytes[random() % bytes.size()] = static_cast<char>(random());
      // Every fourth round also cuts the file, to anything from no bytes to one less than all.
      if (round % 4 == 0) bytes.resize(random() % bytes.size());
      // The result is ignored because a changed byte may leave the image readable; what counts is
      // that decoding returns.
      DecodeError(bytes);
    }
  }
  // Codec libraries such as libjpeg and libtiff print their warnings to standard error unless told
  // otherwise, and this fails if one gets through.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace inkvale::test
