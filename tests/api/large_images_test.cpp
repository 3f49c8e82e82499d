// Images of today's cameras and scanners, in every output: whole where the call's memory holds
// them, smaller where a PDF or a page image can do with fewer pixels, and never lost in silence.

#include <gmock/gmock.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;

constexpr int kSide = 12'000;

/// Red to the left of the middle of kSide pixels and blue to the right.
XRgba Halves(int x) { return x < kSide / 2 ? XRgba{255, 0, 0, 255} : XRgba{0, 0, 255, 255}; }

/// A TIFF of Halves in strips of 16 rows, deflated.
string HalvesTiff() {
  const XScratchFolder folder;
  const string path = folder / "halves.tiff";
  XHandle<TIFF, TIFFClose> tiff(TIFFOpen(path.c_str(), "w"));
  TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, kSide);
  TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, kSide);
  TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(tiff.get(), TIFFTAG_XRESOLUTION, 96.0);
  TIFFSetField(tiff.get(), TIFFTAG_YRESOLUTION, 96.0);
  TIFFSetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  std::vector<uint8_t> row;
  for (int x = 0; x < kSide; ++x) {
    const XRgba pixel = Halves(x);
    row.insert(row.end(), pixel.begin(), pixel.begin() + 3);
  }
  for (int y = 0; y < kSide; ++y) EXPECT_EQ(TIFFWriteScanline(tiff.get(), row.data(), y, 0), 1);
  tiff.reset();
  return ReadFile(path);
}

/// The 16 by 12 pixels of a JPEG fixture in a frame that claims `width` by `height`: libjpeg makes
/// the rest grey.
string JpegClaiming(int width, int height) {
  string jpeg = ReadFile(FixturePath("images/rgb.jpg"));
  const size_t frame = jpeg.find("\xFF\xC0") + 5;
  const auto bigEndian = [](int value) { return string{char(value >> 8), char(value & 0xFF)}; };
  return jpeg.replace(frame, 4, bigEndian(height) + bigEndian(width));
}

/// "width height" of a JPEG file.
string JpegSize(const string& jpeg) {
  const size_t frame = jpeg.find("\xFF\xC0") + 5;
  const auto at = [&](size_t i) { return uint8_t(jpeg[i]) << 8 | uint8_t(jpeg[i + 1]); };
  return std::to_string(at(frame + 2)) + " " + std::to_string(at(frame));
}

/// A letter page filled with the image `image`, shown `shownSize` 1/96 inch square.
XTestPackage LetterOf(const string& image, const string& size, int shownSize = 800) {
  const string shown = std::to_string(shownSize);
  return PackageOf(FilledWith("<ImageBrush ImageSource='/Big' Viewbox='0,0," + size +
                                  "' Viewport='8,8," + shown + "," + shown + "'/>",
                              "M0,0 H816 V1056 H0 Z"),
                   816, 1056)
      .AddPart("Big", image);
}

/// The width and height of each image in a PDF, one line each.
string PdfImageSizes(const string& pdf) {
  return RunCommand("pdfimages -list " + pdf + " | awk '$3 == \"image\" { print $4, $5 }'").output;
}

TEST(LargeImages, APngOrTiffOf144MegapixelsIsInEveryOutput) {
  const string png = MakePng(kSide, kSide, [](int x, int) { return Halves(x); });
  for (const string& image : {png, HalvesTiff()}) {
    SCOPED_TRACE(image.substr(0, 2));
    XConversion conversion(LetterOf(image, "12000,12000"));
    // Whole it would not fit beside its copy for cairo; the largest reduction that does is half.
    ASSERT_EQ(conversion.Run(XModePdf), 0);
    EXPECT_EQ(PdfImageSizes(conversion.Pdf()), "6000 6000\n");
    const XPicture pdfPage = ShowPdf(conversion.Pdf(), 9);  // 8 units to the pixel
    EXPECT_TRUE(IsNear(pdfPage.At(40, 40), kRed, 1));
    EXPECT_TRUE(IsNear(pdfPage.At(60, 60), kBlue, 1));
    EXPECT_EQ(pdfPage.At(50, 110), kWhite);

    // A page image shows it at 1/15 of its size, and reads only as many pixels as it needs.
    ASSERT_EQ(conversion.Run(XModePageImages), 0);
    const XPicture page(conversion.PageImage());
    for (const int y : {9, 400, 806}) {
      EXPECT_EQ(page.At(9, y), kRed) << y;
      EXPECT_EQ(page.At(406, y), kRed) << y;
      EXPECT_EQ(page.At(409, y), kBlue) << y;
      EXPECT_EQ(page.At(806, y), kBlue) << y;
      EXPECT_EQ(page.At(810, y), kWhite) << y;
    }

    // Extraction writes it whole.
    ASSERT_EQ(conversion.Run(XModeExtractJpeg), 0);
    EXPECT_EQ(JpegSize(ReadFile(conversion.OutputFolder() / "doc_Page_1_1.jpg")), "12000 12000");
  }
}

// A photograph of 56 megapixels takes 224 MB, and cairo 168 MB more as it writes it: it stays
// whole. One of 144 megapixels would take 1 GB so, and comes at half its size.
TEST(LargeImages, APdfHoldsAnImageWholeWhileTheCallsMemoryAllows) {
  const struct {
    int width, height;
    string inPdf;
  } cases[] = {{8000, 7000, "8000 7000\n"}, {12000, 12000, "6000 6000\n"}};
  for (const auto& c : cases) {
    const string size = std::to_string(c.width) + "," + std::to_string(c.height);
    XConversion conversion(LetterOf(JpegClaiming(c.width, c.height), size));
    ASSERT_EQ(conversion.Run(XModePdf), 0) << size;
    EXPECT_EQ(PdfImageSizes(conversion.Pdf()), c.inPdf) << size;
  }
}

// Extraction gets the images out as they are: whole, or not at all and said so.
TEST(LargeImages, ExtractionWritesAnImageWholeOrReportsThatItCannot) {
  const struct {
    int side;
    int result;
    std::vector<string> outputs;
  } cases[] = {
      {12000, 0, {"doc_Page_1_1.jpg", "doc_Page_2_1.jpg"}},
      // 676 MB, beyond what one image may take.
      {13000, XErrPixmapAlloc, {"doc_Page_2_1.jpg"}},
  };
  for (const auto& c : cases) {
    const string size = std::to_string(c.side) + "," + std::to_string(c.side);
    XTestPackage package = LetterOf(JpegClaiming(c.side, c.side), size);
    package.AddPage(FilledWith(ImageBrush()));
    XConversion conversion(package);
    ASSERT_EQ(conversion.Run(XModeExtractJpeg), c.result) << c.side;
    EXPECT_EQ(conversion.Outputs(), c.outputs) << c.side;
    if (c.result == 0) {
      const string side = std::to_string(c.side);
      EXPECT_EQ(JpegSize(ReadFile(conversion.OutputFolder() / "doc_Page_1_1.jpg")),
                side + " " + side);
    }
  }
}

}  // namespace
}  // namespace inkvale::test
