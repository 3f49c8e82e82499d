// The host's process is left as it was found, also when the machine lets an export down.

#include "support/host.h"

#include <cairo.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <clocale>
#include <csignal>
#include <cstdarg>

#include "support/picture.h"

namespace inkvale::test {
namespace {

// Builds one page and adds it twice, so that both pages share the font and the three images.
// Numbers with fractions stand in its coordinates, opacities and even its text.
XTestPackage EveryKindOfPart() {
  XTestPackage package;
  std::string page =
      Glyphs("0.5", 10.5, 50.25) + FilledWith(LinearBrush("Opacity='0.5'"), "M0.5,0 H9.5 V9");
  for (const std::string name : {"rgb.tiff", "rgba.jxr", "cmyk.jpg"}) {
    package.AddPart(name, ReadFile(FixturePath("images/" + name)));
    page += FilledWith(ImageBrush("ImageSource='/" + name + "' Opacity='0.25'"));
  }
  return package.AddStandardParts().AddPage(page).AddPage(page);
}

TEST(Host, ADecimalCommaChangesNothing) {
  const XScratchFolder locales;
  // The locale is compiled into a scratch folder, which LOCPATH names below, so the test does not
  // depend on the locales installed on the machine.
  ASSERT_EQ(RunCommand("localedef -i de_DE -f ISO-8859-1 " + locales / "de").status, 0);
  const auto exportAll = [] {
    XConversion conversion(EveryKindOfPart());
    for (const XExportMode mode : kDeviceModes) EXPECT_EQ(conversion.Run(mode), 0);
    std::string bytes;
    for (const std::string& name : conversion.Outputs())
      bytes += ReadFile(conversion.OutputFolder() / name);
    return bytes;
  };
  const std::string expected = exportAll();
  setenv("LOCPATH", locales.Path().c_str(), 1);
  // Without this check a locale that failed to load would leave the decimal point in place, and
  // the comparison would pass without testing anything.
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de"));
  EXPECT_TRUE(exportAll() == expected);
  // An export that switched the locale for itself and did not switch it back would pass the
  // comparison above, but fail here.
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(Host, KeepsItsOwnCairoAndTiffStateAndGetsNoChild) {
  cairo_font_face_t* face = cairo_user_font_face_create();
  cairo_font_options_t* options = cairo_font_options_create();
  const cairo_matrix_t identity{1, 0, 0, 1, 0, 0};
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &identity, &identity, options);
  // Any error that libtiff reports through the host's handler during an export fails the test.
  const TIFFErrorHandler handler = [](const char*, const char*, va_list) { ADD_FAILURE(); };
  const TIFFErrorHandler previous = TIFFSetErrorHandler(handler);

  XConversion conversion(EveryKindOfPart().AddPart("rgb.tiff", "II*\0damaged"));
  for (const XExportMode mode : kDeviceModes) EXPECT_EQ(conversion.Run(mode), 0);

  // TIFFSetErrorHandler returns the handler that it replaces, so this one call both restores the
  // previous handler and shows that the exports left the host's in place.
  EXPECT_EQ(TIFFSetErrorHandler(previous), handler);
  EXPECT_EQ(cairo_scaled_font_status(font), CAIRO_STATUS_SUCCESS);
  // The result is -1 only if the process has no child at all: 0 would mean one still running, and
  // a positive number one that ended without being waited for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG | __WALL), -1);
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
}

TEST(Host, MemoryAndDescriptorsStayLevelOverAThousandCalls) {
  XConversion conversion(EveryKindOfPart());
  conversion.args.flags = XFlagOverwrite;
  const auto run = [&](int rounds) {
    while (rounds-- > 0) {
      for (const XExportMode mode : kDeviceModes) ASSERT_EQ(conversion.Run(mode), 0);
    }
  };
  // The first rounds fill whatever is allocated once and kept, so that the levels taken next show
  // only what grows with each call.
  run(5);
  const size_t descriptors = OpenDescriptors();
  const int64_t heap = HeapInUse();
  // 250 rounds of four modes make the thousand calls.
  run(kSanitized ? 25 : 250);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // Spread over a thousand calls, 256 KiB is some 262 bytes a call, so even a small leak in each
  // one shows.
  EXPECT_LT(HeapInUse() - heap, 256 * 1024);
}

TEST(Host, MemoryDoesNotGrowWithThePages) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer holds on to freed memory";
  const std::string scan = MakePng(1000, 1000, [](int x, int) {
    return XRgba{static_cast<uint8_t>(x), 0, 0, 255};
  });
  const auto peakFor = [&](int pageCount, XExportMode mode) {
    XTestPackage package;
    for (int page = 0; page < pageCount; ++page) {
      // Each page has an image part of its own, so that no page can draw on the image of another.
      const std::string name = std::to_string(page);
      package.AddPart(name, scan)
          .AddPage(FilledWith(ImageBrush("ImageSource='/" + name + "'")) +
                   Repeat("<Canvas/>", 20'000));
    }
    XConversion conversion(package);
    package = {};
    ResetPeakMemory();
    EXPECT_EQ(conversion.Run(mode), 0);
    return PeakMemory();
  };
  for (const XExportMode mode : kDeviceModes) {
    const int64_t few = peakFor(3, mode);
    // At even three bytes a pixel, a decoded scan takes 3 MB. Holding those of the 27 further
    // pages would add 81 MB, far past the 10 MB allowed.
    EXPECT_LT(peakFor(30, mode), few + 10'000'000) << mode;
  }
}

/// Makes every write beyond a size fail, as on a full disk.
class XFileSizeLimit {
 public:
  // SIGXFSZ would by default end the process at the first write past the limit. Ignored, it lets
  // that write fail with an error that the exporter can handle.
  explicit XFileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // Only the soft limit is lowered: an unprivileged process could not raise the hard one again.
    const rlimit limit{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }

  ~XFileSizeLimit() {
    // The limit goes first, while the signal is still ignored, so that no write in between can end
    // the process.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  sighandler_t handler_;
  rlimit previous_{};
};

TEST(Host, AFullDiskGivesACodeAndLeavesNoHalfFile) {
  const std::pair<XExportMode, XImageFormat> jobs[] = {{XModePdf, {}},
                                                       {XModeTextUtf16, {}},
                                                       {XModePageImages, XFormatMultiPageTiff},
                                                       {XModeExtractBmp, {}}};
  for (const auto& [mode, format] : jobs) {
    XConversion conversion(ReadFile(INKVALE_SAMPLE));
    conversion.args.imageFormat = format;
    ASSERT_EQ(conversion.Run(mode), 0);
    const auto output = conversion.OutputFolder() / conversion.Outputs().at(0);
    const auto size = std::filesystem::file_size(output);
    std::filesystem::remove(output);

    const size_t descriptors = OpenDescriptors();
    // For a file of 900 bytes the limits are 0, 300, 600 and 899. `0 * size` gives the zero the
    // same type as the others, which the braced list needs.
    for (const auto room : {0 * size, size / 3, size * 2 / 3, size - 1}) {
      // The temporary limit lasts until the end of this full expression: it covers the run, and is
      // lifted before the test reports anything.
      const int result = (XFileSizeLimit(room), conversion.Run(mode));
      EXPECT_EQ(result, XErrOutputOpen) << "mode " << mode << " with " << room << " bytes";
      EXPECT_THAT(conversion.Outputs(), testing::IsEmpty());
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST(Host, AnOutputThatTheFileSystemRefusesEndsTheWalkAtOnce) {
  // Twenty pages, each with an image of its own.
  XTestPackage package;
  for (int page = 0; page < 20; ++page) {
    const std::string name = std::to_string(page) + ".png";
    package.AddPart(name, MakePng(40, 40, [&](int x, int) {
                      // The page number goes into the red channel, at most 19 * 12 = 228, so that
                      // no two images are alike.
                      return XRgba{uint8_t(page * 12), uint8_t(x), 0, 255};
                    }));
    package.AddPage(FilledWith(ImageBrush("ImageSource='/" + name + "'")));
  }
  XConversion conversion(package.AddStandardParts());
  // Static, because the callback is a lambda without captures; `run` therefore sets it back to
  // zero before each export.
  static int pagesDone;
  XProgressBlock progress{.callback = [] { ++pagesDone; }};
  conversion.args.progress = &progress;
  const auto run = [&](XExportMode mode) {
    pagesDone = 0;
    return conversion.Run(mode);
  };

  const std::pair<XExportMode, XErrorCode> cases[] = {{XModePageImages, XErrPngWrite},
                                                      {XModeExtractPng, XErrPngWrite},
                                                      {XModeExtractBmp, XErrOutputOpen},
                                                      {XModePdf, XErrOutputOpen}};
  for (const auto& [mode, code] : cases) {
    ASSERT_EQ(run(mode), 0) << mode;
    EXPECT_EQ(pagesDone, 20) << mode;
    for (const std::string& name : conversion.Outputs()) {
      std::filesystem::remove(conversion.OutputFolder() / name);
    }
    // No room for a single byte: the first file fails, and so would every other.
    EXPECT_EQ((XFileSizeLimit(0), run(mode)), code) << mode;
    // The failure has to come before the first page is reported done, not after the other nineteen
    // have been tried.
    EXPECT_EQ(pagesDone, 0) << mode;
    EXPECT_THAT(conversion.Outputs(), testing::IsEmpty()) << mode;
  }
  // This removes only an empty folder, which the loop above has left. With no folder at all, each
  // mode must end with the same code as on a full disk.
  std::filesystem::remove(conversion.OutputFolder());
  for (const auto& [mode, code] : cases) {
    EXPECT_EQ(run(mode), code) << mode;
    EXPECT_EQ(pagesDone, 0) << mode;
  }
}

TEST(Host, AMissingFolderGivesTheWritersCode) {
  XConversion conversion(EveryKindOfPart());
  std::filesystem::remove(conversion.OutputFolder());
  const std::pair<XExportMode, XErrorCode> cases[] = {{XModePdf, XErrOutputOpen},
                                                      {XModeTextUtf8, XErrOutputOpen},
                                                      {XModeExtractJpeg, XErrJpegFileOpen},
                                                      {XModeExtractTiff, XErrOutputOpen},
                                                      {XModePageImages, XErrPngWrite}};
  for (const auto& [mode, code] : cases) EXPECT_EQ(conversion.Run(mode), code) << mode;
}

}  // namespace
}  // namespace inkvale::test
