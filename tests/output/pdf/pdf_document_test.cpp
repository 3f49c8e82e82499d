// What the PDF says beside its pages: information, link order, dates, and how its images are
// compressed. poppler's tools read it back.
#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>

#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;
using testing::HasSubstr;

/// Exports at 96 dpi, where a point is a unit of the page, and checks the file with qpdf.
string ExportPdf(XConversion& conversion) {
  EXPECT_EQ(conversion.Run(XModePdf), 0);
  EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
  return conversion.Pdf();
}

string Ask(const string& command) { return RunCommand(command).output; }

TEST(PdfInformation, TakesTheSubject) {
  XConversion conversion(
      XTestPackage().AddPage("").SetCoreProperties("<dc:subject>Sübject</dc:subject>"));
  EXPECT_THAT(Ask("pdfinfo " + ExportPdf(conversion) + " | tr -s ' '"),
              HasSubstr("Subject: Sübject\n"));
}

/// Sets TZ for the life of the object.
class XTimeZone {
 public:
  explicit XTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  XTimeZone(const XTimeZone&) = delete;
  XTimeZone& operator=(const XTimeZone&) = delete;
  ~XTimeZone() {
    old_ ? setenv("TZ", old_->c_str(), 1) : unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<string> old_;
};

TEST(PdfInformation, GivesItsDatesInUniversalTime) {
  // Five hours east of Greenwich, and then ten hours west of it.
  for (const char* zone : {"XST-5", "YST+10"}) {
    const XTimeZone timeZone(zone);
    // Dates come with the document's properties.
    XConversion conversion(XTestPackage().AddPage("").SetCoreProperties("<dc:title>t</dc:title>"));
    const string before = Ask("date -u +%Y%m%d%H");
    const string info = Ask("pdfinfo -rawdates " + ExportPdf(conversion));
    const string after = Ask("date -u +%Y%m%d%H");
    for (const string key : {"CreationDate", "ModDate"}) {
      // To the hour, as `date` gives it; the hour may turn during the export.
      const size_t at = info.find(key + ":");
      ASSERT_NE(at, string::npos) << info;
      const size_t date = info.find("D:", at);
      ASSERT_NE(date, string::npos) << info;
      const string hour = info.substr(date + 2, 10);
      EXPECT_THAT((std::vector<string>{before.substr(0, 10), after.substr(0, 10)}),
                  testing::Contains(hour))
          << zone << " " << key;
    }
  }
}

// The link that comes first in the annotations is the one that a viewer follows where two links
// overlap: that of the element drawn last, which lies on top.
TEST(PdfLinks, PutTheTopmostLinkFirst) {
  XConversion conversion(
      XTestPackage().AddPage("<Path Data='M10,10 H60 V60 H10 Z' Fill='#000000' "
                             "FixedPage.NavigateUri='https://a.example/'/>"
                             "<Path Data='M30,30 H90 V90 H30 Z' Fill='#000000' "
                             "FixedPage.NavigateUri='https://b.example/'/>"));
  EXPECT_EQ(Ask("pdfinfo -url " + ExportPdf(conversion) + " | tail -n +2 | tr -s ' ' | cut -c 2-"),
            "1 Annotation https://b.example/\n1 Annotation https://a.example/\n");
}

/// An image of noise, which compresses only as far as the encoder is told to.
string Noise(int size) {
  std::minstd_rand random(7);
  return MakePng(size, size, [&](int, int) {
    return XRgba{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                 static_cast<uint8_t>(random()), 255};
  });
}

/// The first image of the PDF as its encoded file, by pdfimages.
string EncodedImage(const string& pdf, const string& extension) {
  const XCommandResult result = RunCommand("pdfimages -all " + pdf + " " + pdf);
  EXPECT_EQ(result.status, 0) << result.output;
  return ReadFile(pdf + "-000." + extension);
}

/// The first value of a JPEG file's first quantization table: the step of the luminance's DC.
int FirstQuantizationStep(const string& jpeg) {
  const size_t table = jpeg.find("\xFF\xDB");
  return table == string::npos ? -1 : static_cast<uint8_t>(jpeg.at(table + 5));
}

TEST(PdfImages, AreCompressedAtTheQualityOfTheRecord) {
  constexpr int kSide = 64;
  for (const int quality : {10, 50, 90}) {
    SCOPED_TRACE(quality);
    XConversion conversion(PackageOf(FilledWith(ImageBrush("ImageSource='/n' Viewbox='0,0,64,64'")))
                               .AddPart("n", Noise(kSide)));
    conversion.args.quality = quality;
    conversion.args.pdfImageCompression = XPdfImagesJpeg;
    // libjpeg scales its base table, whose first step is 16, by 5000 / q below 50 and by
    // 200 - 2 q above it.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    EXPECT_EQ(FirstQuantizationStep(EncodedImage(ExportPdf(conversion), "jpg")),
              (16 * scale + 50) / 100);

    // OpenJPEG is asked for a ratio of 100 - q to 1.
    conversion.args.pdfImageCompression = XPdfImagesJpeg2000;
    const size_t jp2Bytes = EncodedImage(ExportPdf(conversion), "jp2").size();
    const double ratio = 100 - quality;
    EXPECT_LT(jp2Bytes, 3 * kSide * kSide / ratio * 1.1 + 200);
    EXPECT_GT(jp2Bytes, 3 * kSide * kSide / ratio * 0.5);
  }
}

}  // namespace
}  // namespace inkvale::test
