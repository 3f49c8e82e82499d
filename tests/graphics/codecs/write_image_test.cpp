/*
 * Writes pixmaps as BMP, PNG, TIFF, JPEG and JPEG 2000 and reads them back, byte by byte, with the
 * program's own decoder or with libpng, OpenJPEG and libtiff. The fixture draws a gradient of the
 * size its parameter gives; its Write leaves a file in a scratch folder and also returns the
 * bytes, so a test can look at either. Noise, which hardly compresses, serves the tests of rate
 * and of failure. Failures are forced by lowering the process's limit on file size, after which
 * the folder has to be empty.
 */
#include "graphics/codecs/write_image.h"

#include <openjpeg.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <utility>

#include "base/limits.h"
#include "graphics/codecs/tiff_writer.h"
#include "support/images.h"
#include "support/libpng_reader.h"

namespace inkvale::test {
namespace {

/// Smooth, and more translucent towards the bottom.
XPixmap MakeGradient(int width, int height) {
  XPixmap pixmap(&GetDeviceRgb(), width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Alpha falls by one every two rows, from 200 to 34 in the last of 333 rows, and the colours
      // are multiplied by it. The formulas stay within a byte for sizes up to 500 by 400; much
      // larger ones would wrap.
      const int alpha = 200 - y / 2;
      const XSamples pixel{Scaled(250 - x / 2, alpha), Scaled(90, alpha), Scaled(y / 2, alpha),
                           alpha};
      std::copy(pixel.begin(), pixel.end(), pixmap.PixelAt(x, y));
    }
  }
  // The fraction shows what a format does with it: JPEG cuts 299.7 to 299, while BMP and PNG hold
  // 299.7 / 0.0254 = 11799 dots per metre.
  pixmap.SetResolution({299.7, 96});
  return pixmap;
}

/// Opaque, and hard to compress.
XPixmap MakeNoise(int side) {
  XPixmap pixmap(&GetDeviceRgb(), side, side);
  std::mt19937 random(1);
  // Each fourth sample is alpha and gets 255; the others keep the low byte of a random number. The
  // fixed seed repeats the same noise in every run.
  for (size_t i = 0; uint8_t & sample : pixmap.Samples()) sample = ++i % 4 == 0 ? 255 : random();
  return pixmap;
}

class XWriterTest : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  std::string Write(XImageFormat format) {
    WriteImageFile({pixmap, 100}, format, path);
    return ReadFile(path);
  }

  const int width = GetParam().first;
  const int height = GetParam().second;
  // Members are initialised in the order they are declared, so the pixmap must follow width and
  // height, and the path its folder.
  const XPixmap pixmap = MakeGradient(width, height);
  const XScratchFolder folder;
  const std::string path = folder / "image";
};

INSTANTIATE_TEST_SUITE_P(Sizes, XWriterTest,
                         testing::Values(std::pair(1, 1), std::pair(2, 2), std::pair(3, 31),
                                         std::pair(32, 1), std::pair(401, 333)));

TEST_P(XWriterTest, Bmp) {
  const std::string file = Write(XFormatBmp);
  // Rows are padded to a multiple of four bytes: a width of 401 takes 1203 bytes, stored as 1204.
  const size_t stride = (3 * width + 3) / 4 * 4;
  // Fatal on failure, because the checks below index into the file by this size.
  ASSERT_EQ(file.size(), 54 + stride * height);
  EXPECT_TRUE(file.starts_with("BM"));
  // Bytes 2 to 53 are read as 13 little-endian integers. Two 16-bit fields, 1 plane and 24 bits
  // per pixel, share one of them, hence 1 | 24 << 16.
  XSamples fields(13);
  std::memcpy(fields.data(), &file[2], 52);
  EXPECT_EQ(fields, (XSamples{static_cast<int>(file.size()), 0, 54, 40, width, height, 1 | 24 << 16,
                              0, 0, 11799, 3779, 0, 0}));
  EXPECT_TRUE(HasPixels(pixmap, [&](int x, int y) {
    // Rows are stored bottom-up and samples in the order blue, green, red, so row y begins height
    // - 1 - y strides after the header.
    const uint8_t* bgr = &AsBytes(file)[54 + stride * (height - 1 - y) + 3 * x];
    return XSamples{bgr[2], bgr[1], bgr[0]};
  }));
  // The last bytes are the padding of the top row. At a width of 32 there is none, and this holds
  // trivially.
  EXPECT_TRUE(file.ends_with(std::string(stride - 3 * width, 0)));
}

TEST_P(XWriterTest, Png) {
  EXPECT_NE(Write(XFormatPng).find("sCAL"), std::string::npos);
  const XLibpngImage read = ReadWithLibpng(path);
  ASSERT_EQ(std::pair(read.width, read.height), GetParam());
  EXPECT_EQ(read.xPixelsPerMetre, 11799u);
  EXPECT_EQ(read.yPixelsPerMetre, 3779u);
  EXPECT_TRUE(HasPixels(pixmap, [&](int x, int y) {
    const uint8_t* p = &read.pixels[4 * (y * width + x)];
    // PNG stores colours that are not multiplied by alpha, so they are multiplied here before the
    // comparison with the premultiplied pixmap.
    return XSamples{Scaled(p[0], p[3]), Scaled(p[1], p[3]), Scaled(p[2], p[3]), p[3]};
  }));
}

TEST_P(XWriterTest, Tiff) {
  const XPixmap read = Decode(Write(XFormatTiff));
  ASSERT_EQ(std::pair(read.Width(), read.Height()), GetParam());
  // The fraction has to survive only to float precision, while 96 comes back exactly.
  EXPECT_FLOAT_EQ(read.Resolution().x, 299.7);
  EXPECT_EQ(read.Resolution().y, 96);
  EXPECT_EQ(SamplesOf(read), SamplesOf(pixmap));
}

TEST_P(XWriterTest, Jpeg) {
  const XPixmap read = Decode(Write(XFormatJpeg));
  ASSERT_EQ(std::pair(read.Width(), read.Height()), GetParam());
  EXPECT_EQ(read.Resolution().x, 299);
  EXPECT_EQ(read.Resolution().y, 96);
  const auto colors = [&](int x, int y) {
    // JPEG has no alpha channel, so only the three colours are compared.
    return XSamples(read.PixelAt(x, y), read.PixelAt(x, y) + 3);
  };
  // Even at quality 100 JPEG is lossy, hence the tolerance of 4.
  EXPECT_TRUE(HasPixels(pixmap, colors, 4));

  const XPixmap fromMemory = Decode(AsText(EncodeJpegToMemory({pixmap, 100})));
  // The encoding in memory does not carry the pixmap's resolution: 96 comes back where the file
  // gave 299. The pixels are the same.
  EXPECT_EQ(fromMemory.Resolution().x, 96);
  EXPECT_EQ(SamplesOf(fromMemory), SamplesOf(read));
}

using XOpjImage = XHandle<opj_image_t, opj_image_destroy>;

/// The JPEG 2000 file at `path`, decoded by OpenJPEG.
XOpjImage ReadJp2(const std::string& path) {
  const XHandle<opj_stream_t, opj_stream_destroy> stream(
      opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE));
  const XHandle<opj_codec_t, opj_destroy_codec> codec(opj_create_decompress(OPJ_CODEC_JP2));
  opj_image_t* read = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &read)) return nullptr;
  // Takes ownership before decoding, so that the image is freed when decoding fails or the
  // component count is not 3.
  XOpjImage owner(read);
  if (!opj_decode(codec.get(), stream.get(), read) || read->numcomps != 3) return nullptr;
  return owner;
}

testing::AssertionResult HasPixelsOf(const XPixmap& pixmap, const XOpjImage& read) {
  // Comes first because the lines below dereference the image.
  if (!read) return testing::AssertionFailure() << "unreadable";
  if (std::pair<int, int>(read->x1, read->y1) != std::pair(pixmap.Width(), pixmap.Height())) {
    return testing::AssertionFailure() << read->x1 << " by " << read->y1;
  }
  return HasPixels(pixmap, [&](int x, int y) {
    // OpenJPEG keeps one plane per component, so a single row-by-row index serves all three.
    const int i = y * pixmap.Width() + x;
    return XSamples{read->comps[0].data[i], read->comps[1].data[i], read->comps[2].data[i]};
  });
}

TEST_P(XWriterTest, Jpeg2000) {
  Write(XFormatJpeg2000);
  EXPECT_TRUE(HasPixelsOf(pixmap, ReadJp2(path)));
  // The lowest quality must still give a file rather than nothing.
  EXPECT_FALSE(EncodeJp2ToMemory({pixmap, 0}).empty());
}

// It is encoded in tiles; each keeps its pixels, up to the edges of those that are cut short.
TEST(WriteImage, Jpeg2000OfManyTilesIsLossless) {
  // Three tiles across and two down; the last column is 52 pixels wide and the last row 6 high.
  XPixmap pixmap(&GetDeviceRgb(), 2 * kJp2TileSide + 52, kJp2TileSide + 6);
  for (int y = 0; y < pixmap.Height(); ++y) {
    for (int x = 0; x < pixmap.Width(); ++x) {
      // Nothing repeats from one tile to the next.
      const XSamples pixel{x * 255 / (pixmap.Width() - 1), y * 255 / (pixmap.Height() - 1),
                           (7 * x + 13 * y) % 251, 255};
      std::copy(pixel.begin(), pixel.end(), pixmap.PixelAt(x, y));
    }
  }
  const XScratchFolder folder;
  WriteImageFile({pixmap, 100}, XFormatJpeg2000, folder / "image");
  EXPECT_TRUE(HasPixelsOf(pixmap, ReadJp2(folder / "image")));
}

TEST(WriteImage, ClampsTheQualityAndTurnsItIntoARate) {
  const XPixmap noise = MakeNoise(100);
  for (const auto encode : {EncodeJpegToMemory, EncodeJp2ToMemory}) {
    EXPECT_EQ(encode({noise, 1e30}), encode({noise, 100}));
    EXPECT_EQ(encode({noise, -5}), encode({noise, 0}));
    // NaN fails every comparison, so a plain clamp would let it through; it has to count as 0.
    EXPECT_EQ(encode({noise, NAN}), encode({noise, 0}));
  }
  // The fraction of a JPEG quality is dropped, not rounded: 85.9 acts as 85.
  EXPECT_EQ(EncodeJpegToMemory({noise, 85.9}), EncodeJpegToMemory({noise, 85}));
  // Quality 80 allows one byte in 20 of the 30,000 bytes of colour, about 1,500. Noise would take
  // more, so the limit decides the size.
  EXPECT_NEAR(EncodeJp2ToMemory({noise, 80}).size(), 100 * 100 * 3 / 20, 200);
}

/// While it lives, no file can grow beyond `bytes`.
class XFullDisk {
 public:
  explicit XFullDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // Only the soft limit changes. An unprivileged process could not raise a lowered hard limit
    // again.
    const rlimit limit{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~XFullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, handler_);
  }

 private:
  rlimit previous_{};
  // By default this signal ends the process; ignored, it lets the write fail with an error
  // instead. As a member initialiser this runs before the constructor's body, so the signal is
  // already ignored when the limit drops.
  sighandler_t handler_ = signal(SIGXFSZ, SIG_IGN);
};

TEST(WriteImage, ThrowsAndLeavesNoFileWhenItCannotFinish) {
  const struct {
    XImageFormat format;
    XErrorCode cannotCreate, cannotWrite;
  } cases[] = {
      {XFormatJpeg, XErrJpegFileOpen, XErrOutputOpen},
      {XFormatJpeg2000, XErrOutputOpen, XErrOutputOpen},
      {XFormatPng, XErrPngWrite, XErrPngWrite},
      {XFormatBmp, XErrOutputOpen, XErrOutputOpen},
      {XFormatTiff, XErrOutputOpen, XErrOutputOpen},
  };
  const XPixmap noise = MakeNoise(300);
  const XScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const auto write = [&](std::string_view name, rlim_t room) {
      // The limit holds for the whole process, so it lasts only for this call and is gone before
      // the test reports anything.
      const XFullDisk disk(room);
      return CatchError([&] { WriteImageFile({noise, 100}, c.format, folder / name); });
    };
    EXPECT_EQ(write("missing/image", 1 << 20), c.cannotCreate);
    // Gives the full size for the loop below and leaves a good file, which the first failed write
    // must also clear away.
    ASSERT_EQ(write("image", 1 << 20), std::nullopt);
    const size_t size = std::filesystem::file_size(folder / "image");
    // No room, half, and one byte too few; a BMP of 270,054 bytes gets 0, 135,027 and 270,053. The
    // last can fail as late as the final flush.
    for (const size_t room : {size_t{0}, size / 2, size - 1}) {
      EXPECT_EQ(write("image", room), c.cannotWrite) << room;
      EXPECT_TRUE(ListFolder(folder.Path()).empty()) << room;
    }
  }

  // One pixel wider than the 65,500 that libjpeg accepts, so the encoder fails rather than the
  // disk.
  const XPixmap tooWide(&GetDeviceRgb(), 65501, 1);
  EXPECT_EQ(CatchError([&] { WriteImageFile({tooWide}, XFormatJpeg, folder / "image"); }),
            XErrOutputOpen);
  EXPECT_TRUE(ListFolder(folder.Path()).empty());
}

TEST(MultiPageTiff, IsValidAfterFewerPagesThanAnnounced) {
  const XScratchFolder folder;
  const XPixmap pages[] = {MakeGradient(5, 4), MakeNoise(300), MakeGradient(1, 1)};
  XMultiPageTiff writer(folder / "pages.tiff");
  // Announces seven pages but writes three.
  for (int i = 0; i < 3; ++i) writer.WritePage({pages[i]}, i, 7);
  writer.Finish();

  const XTiffHandle tiff(TIFFOpen((folder / "pages.tiff").c_str(), "r"));
  ASSERT_EQ(TIFFNumberOfDirectories(tiff.get()), 3u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(TIFFSetDirectory(tiff.get(), i));
    uint32_t type = 0;
    uint16_t index = 0;
    uint16_t count = 0;
    TIFFGetField(tiff.get(), TIFFTAG_SUBFILETYPE, &type);
    TIFFGetField(tiff.get(), TIFFTAG_PAGENUMBER, &index, &count);
    // The page number keeps the announced total of 7, though the file holds 3 directories.
    EXPECT_EQ((XSamples{static_cast<int>(type), index, count}), (XSamples{FILETYPE_PAGE, i, 7}));
    XBytes samples(TIFFStripSize(tiff.get()));
    // Strip 0 holds the whole page, and -1 reads all of it: 5 * 4 * 4 = 80 bytes for the first
    // page.
    TIFFReadEncodedStrip(tiff.get(), 0, samples.data(), -1);
    EXPECT_EQ(XSamples(samples.begin(), samples.end()), SamplesOf(pages[i]));
  }
}

TEST(MultiPageTiff, VanishesUnlessItIsFinishedWhole) {
  const XScratchFolder folder;
  const XPixmap noise = MakeNoise(50);
  // The temporary is destroyed at the end of the statement, without Finish, and must take its file
  // with it.
  XMultiPageTiff(folder / "unfinished").WritePage({noise}, 0, 1);
  EXPECT_EQ(CatchError([&] { XMultiPageTiff(folder / "empty").Finish(); }), XErrOutputOpen);
  {
    // The block destroys the writer before the folder is listed.
    XMultiPageTiff writer(folder / "broken");
    writer.WritePage({noise}, 0, 2);
    const auto error = CatchError([&] {
      const XFullDisk disk(0);
      writer.WritePage({noise}, 1, 2);
    });
    EXPECT_EQ(error, XErrOutputOpen);
    // The limit is lifted by now, yet the writer must remember the failed page and refuse to
    // finish.
    EXPECT_EQ(CatchError([&] { writer.Finish(); }), XErrOutputOpen);
  }
  EXPECT_TRUE(ListFolder(folder.Path()).empty());
}

}  // namespace
}  // namespace inkvale::test
