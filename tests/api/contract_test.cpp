// What the public header promises, whatever the mode.

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/limits.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Each page has its number as text and a shape filled with an image, so that the text modes and
// the image modes both find something. Tests can chain further pages or parts onto the result.
XTestPackage NumberedPages(int count) {
  XTestPackage package;
  package.AddStandardParts();
  for (int page = 1; page <= count; ++page) {
    package.AddPage(Glyphs("p" + std::to_string(page)) + FilledWith(ImageBrush(), "M0,0 H9 V9"));
  }
  return package;
}

/// Notes each report, and cancels after a given page.
struct XWatcher {
  // The callback captures nothing, so whatever it reads or notes has to be static. There is one
  // block for all tests, and each use must begin with Start.
  inline static XProgressBlock block;
  inline static std::vector<int> pages;
  inline static int cancelAfter;

  // Pages count from 1, so the default of 0 matches none and the run is never cancelled. The
  // pointer is the same each time: a record that already holds it is rearmed by calling Start
  // alone.
  static XProgressBlock* Start(int lastPage = 0) {
    pages.clear();
    cancelAfter = lastPage;
    block = {.callback = [] {
      pages.push_back(block.currentPage);
      if (block.currentPage == cancelAfter) block.cancel = 1;
    }};
    return &block;
  }
};

std::pair<int, int> FileInfo(const fs::path& path) {
  const std::wstring wide = ToWide(path);
  // The count begins at -1, so a 0 read back shows that the call itself wrote it, even on failure.
  XFileInfoArgs args{wide.c_str(), -1};
  const int result = GetFileInfo(&args);
  return {result, args.pageCount};
}

TEST(GetFileInfo, CountsPagesOrSaysWhyNot) {
  const XScratchFolder folder;
  // The name mixes Cyrillic, a space and a character beyond the 16-bit range, so a path that was
  // narrowed or cut on its way to the file system would not open.
  WriteFile(folder / "Отчёт 😀.xps", NumberedPages(3).Zip({.deflate = true}));
  WriteFile(folder / "empty.xps", "");
  EXPECT_EQ(FileInfo(folder / "Отчёт 😀.xps"), std::pair(0, 3));
  EXPECT_EQ(FileInfo(folder / "gone.xps"), std::pair(-101, 0));
  // A folder exists but cannot be read as a file, and gives the same code as a missing file.
  EXPECT_EQ(FileInfo(folder.Path()), std::pair(-101, 0));

  testing::internal::CaptureStdout();
  EXPECT_EQ(FileInfo(folder / "empty.xps"), std::pair(-108, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "cannot find fixed document sequence start part-108");

  XFileInfoArgs noPath{nullptr, -1};
  EXPECT_EQ(GetFileInfo(&noPath), XErrFileOpen);
  EXPECT_EQ(noPath.pageCount, 0);
}

TEST(ExportToAll, ModesWithoutOutputLeaveTheRecordAlone) {
  XConversion conversion(NumberedPages(1));
  // A marker: no run below may write a page range back into the record.
  conversion.args.firstPage = 77;
  for (const int mode : {1, 9, 13, -1}) EXPECT_EQ(conversion.Run(mode), 0);
  conversion.args.inputPath = L"/no/such/file";
  // This mode answers with its number even though the input does not exist, whereas mode 1 opens
  // the input first and so reports the failure.
  EXPECT_EQ(conversion.Run(XModeIdentify), 10000);
  EXPECT_EQ(conversion.Run(1), XErrFileOpen);
  EXPECT_EQ(conversion.args.firstPage, 77);
  EXPECT_THAT(conversion.Outputs(), IsEmpty());
}

TEST(ExportToAll, ChecksItsArgumentsBeforeWriting) {
  XConversion conversion(NumberedPages(1));
  const std::wstring input = ToWide(conversion.Input());
  for (const XExportMode mode : kDeviceModes) {
    // The input is valid and only the output path is left null, so the code can come from nothing
    // else.
    XExportArgs noOutput{.mode = mode, .resolution = 96, .inputPath = input.c_str()};
    EXPECT_EQ(ExportToAll(&noOutput), XErrOutputOpen);
  }
  for (const double resolution : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
    conversion.args.resolution = resolution;
    for (const int mode : {XModePdf, XModeTextUtf16, XModePageImages}) {
      EXPECT_EQ(conversion.Run(mode), XErrPixmapSize);
    }
  }
  EXPECT_THAT(conversion.Outputs(), IsEmpty());
  // The resolution is still the NaN that the loop left behind. Extracting images does not depend
  // on it, so this run succeeds where the others were refused.
  EXPECT_EQ(conversion.Run(XModeExtractPng), 0);
  EXPECT_THAT(conversion.Outputs(), ElementsAre("doc_Page_1_1.png"));
}

TEST(ExportToAll, ClampsTheRangeAndReportsUpToItsEnd) {
  // `used` is the range that the export writes back. Only the end is clamped to the document: 3 to
  // 50 becomes 3 to 4, while a start of INT32_MIN stays. A backward range such as 4 to 2 is not
  // swapped and gives empty text without an error, and a single page 12 of 4 falls back to page 1.
  // Pages before the range are reported too: 3 to 4 makes four reports.
  const struct {
    int kind, first, last;
    std::pair<int, int> used;
    size_t reports;
    std::string text;
  } cases[] = {
      {XRangeAllPages, 3, 3, {1, 4}, 4, "p1 p2 p3 p4 "},
      {XRangeFirstToLast, 3, 50, {3, 4}, 4, "p3 p4 "},
      {XRangeFirstToLast, INT32_MIN, 2, {INT32_MIN, 2}, 2, "p1 p2 "},
      {XRangeFirstToLast, 4, 2, {4, 2}, 3, ""},
      {XRangeSinglePage, 2, 4, {2, 2}, 2, "p2 "},
      {XRangeSinglePage, 12, 4, {1, 1}, 1, "p1 "},
  };
  XConversion conversion(NumberedPages(4));
  for (const auto& c : cases) {
    conversion.args.progress = XWatcher::Start();
    // Each run overwrites the range in the record, so all three fields are set anew for each case.
    conversion.args.pageRangeKind = c.kind;
    conversion.args.firstPage = c.first;
    conversion.args.lastPage = c.last;
    ASSERT_EQ(conversion.Run(XModeTextUtf8), 0);
    EXPECT_EQ(std::pair(conversion.args.firstPage, conversion.args.lastPage), c.used);
    EXPECT_EQ(XWatcher::pages.size(), c.reports);
    EXPECT_EQ(XWatcher::block.pageCount, 4);
    EXPECT_EQ(ReplaceAll(conversion.Text(), "\r\n", " "), c.text);
  }
}

TEST(ExportToAll, EndsInGoodOrderWhenCancelled) {
  XConversion conversion(NumberedPages(4));
  // The cancellation is raised in the report of page 2, and the text of that page is still
  // complete in the output.
  conversion.args.progress = XWatcher::Start(2);
  EXPECT_EQ(conversion.Run(XModeTextUtf8), 0);
  EXPECT_EQ(conversion.Text(), "p1\r\np2\r\n");

  // The record still points at the shared block, so the result need not be stored again.
  XWatcher::Start(1);
  EXPECT_EQ(conversion.Run(XModePdf), 0);
  // A PDF keeps its page count when cancelled: the remaining pages are still reported but stay
  // blank. pdftotext ends each page with a form feed, so the four below stand for four pages, of
  // which only the first has text.
  EXPECT_THAT(XWatcher::pages, ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(RunCommand("pdftotext -raw " + conversion.Pdf() + " -").output, "p1\n\f\f\f\f");

  // Cancelled before the start and without a callback. The run ends before it fills in the page
  // count, and it adds no file to the two from the runs above.
  XProgressBlock silent{.cancel = 1};
  conversion.args.progress = &silent;
  EXPECT_EQ(conversion.Run(XModePageImages), 0);
  EXPECT_EQ(silent.pageCount, 0);
  EXPECT_THAT(conversion.Outputs(), ElementsAre("doc.pdf", "doc.txt"));
}

TEST(ExportToAll, LosesOnlyAFailedPageAndReturnsItsCode) {
  // This page fails midway, after it has drawn text and while a canvas with an opacity mask is
  // still open, because the dictionary it names has the wrong root. Its text must not reach the
  // output, and the open canvas must not spoil the page that follows.
  const std::string halfway = Glyphs("half") + "<Canvas><Canvas.OpacityMask>" + LinearBrush("") +
                              "</Canvas.OpacityMask><Canvas><Canvas.Resources><ResourceDictionary "
                              "Source='/d'/></Canvas.Resources></Canvas></Canvas>";
  const struct {
    const char* page2;
    XErrorCode code;
  } cases[] = {{"<FixedPage", XErrXmlSyntax},
               {"<Canvas/>", XErrNotFixedPage},
               {"<FixedPage Width='9'/>", XErrPageHeightMissing},
               {nullptr, XErrResourceDictionaryRoot}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    XTestPackage package =
        NumberedPages(1).AddPage(halfway).AddPage(Glyphs("p3")).AddPart("d", "<Canvas/>");
    // A null `page2` keeps the halfway page; the others put a page in its place that fails at its
    // root.
    if (c.page2) package.AddPart("Pages/2.fpage", c.page2);
    XConversion conversion(package);
    for (const XExportMode mode : kDeviceModes) EXPECT_EQ(conversion.Run(mode), c.code);
    EXPECT_THAT(conversion.Outputs(), ElementsAre("doc.pdf", "doc.txt", "doc_Page_1.png",
                                                  "doc_Page_1_1.png", "doc_Page_3.png"));
    EXPECT_EQ(conversion.Text(), "p1\r\np3\r\n");
    EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
    // The failed page remains in the PDF as a blank one, so page 3 keeps its number. The text and
    // image modes leave it out instead.
    EXPECT_EQ(RunCommand("pdftotext -raw " + conversion.Pdf() + " -").output, "p1\n\f\fp3\n\f");
  }
}

TEST(ExportToAll, TriesNoPageAfterTooManyHaveFailed) {
  for (const int failures : {kMaxFailedPages - 1, kMaxFailedPages}) {
    SCOPED_TRACE(failures);
    XTestPackage package;
    package.AddStandardParts();
    // Bad and good pages alternate, the bad one first. One failure short of the bound, every good
    // page is written. At the bound, the last bad page ends the run before the good page after it,
    // so both rounds expect kMaxFailedPages - 1 lines.
    for (int i = 1; i <= failures; ++i) package.AddPage("<Canvas").AddPage(Glyphs("p"));
    XConversion conversion(package);
    EXPECT_EQ(conversion.Run(XModeTextUtf8), XErrXmlSyntax);
    // Every page that was tried is text; the last good page is tried only before the bound.
    const size_t lines = static_cast<size_t>(failures - (failures == kMaxFailedPages));
    std::string expected;
    for (size_t i = 0; i < lines; ++i) expected += "p\r\n";
    EXPECT_EQ(conversion.Text(), expected);
  }
}

TEST(ExportToAll, DrawsAroundWhatItCannotReadAndReturnsItsCode) {
  // Both the colour profile and the dictionary are missing altogether. Unlike a dictionary with
  // the wrong root, that does not fail the page: its text is still drawn and only the code tells
  // of the loss.
  XConversion conversion(
      NumberedPages(1).AddPage(Glyphs("x", 9, 20, "Fill='ContextColor /gone 1,1'") +
                               "<Canvas><Canvas.Resources><ResourceDictionary Source='/gone'/>"
                               "</Canvas.Resources>" +
                               Glyphs("p2") + "</Canvas>"));
  for (const XExportMode mode : kDeviceModes) EXPECT_EQ(conversion.Run(mode), XErrPartMissing);
  EXPECT_EQ(conversion.Text(), "p1\r\nx\r\np2\r\n");
  EXPECT_THAT(conversion.Outputs(), Contains("doc_Page_2.png"));
}

TEST(ExportToAll, ExportsWhatOpenedAndReturnsTheFirstCode) {
  // Two things fail: the first document is missing, and page 2 of the second is malformed. The
  // code of the earlier failure is returned, not that of the XML, and page 1 is still exported.
  XConversion conversion(NumberedPages(2)
                             .AddPart("Pages/2.fpage", "<")
                             .AddPart("Sequence.fdseq",
                                      "<s><DocumentReference Source='gone'/>"
                                      "<DocumentReference Source='Document.fdoc'/>"));
  EXPECT_EQ(conversion.Run(XModeTextUtf8), XErrPartMissing);
  EXPECT_EQ(conversion.Text(), "p1\r\n");
}

TEST(ExportToAll, NeverWritesOverItsInput) {
  XConversion conversion(NumberedPages(1));
  const std::string original = ReadFile(conversion.Input());
  for (const char* name : {"doc.pdf", "doc.txt", "doc_Page_1.png", "doc_Page_1_1.png"}) {
    // A hard link is the input itself under another name, so comparing paths would not reveal it.
    fs::create_hard_link(conversion.Input(), conversion.OutputFolder() / name);
  }
  // With overwriting allowed, a refusal cannot be put down to the file merely existing.
  conversion.args.flags = XFlagOverwrite;
  for (const XExportMode mode : kDeviceModes) EXPECT_EQ(conversion.Run(mode), XErrOutputOpen);
  EXPECT_TRUE(ReadFile(conversion.Input()) == original);
}

TEST(ExportToAll, StopsAtOnceWhenItsOutputCannotBeWritten) {
  XConversion conversion(NumberedPages(3));
  // A folder that already has the output's name keeps the file from being opened for writing.
  fs::create_directory(conversion.OutputFolder() / "doc.pdf");
  conversion.args.progress = XWatcher::Start();
  EXPECT_EQ(conversion.Run(XModePdf), XErrOutputOpen);
  // Every page would fail alike; none is tried after the first.
  EXPECT_THAT(XWatcher::pages, IsEmpty());
}

TEST(Library, ExportsItsTwoFunctionsAndNothingElse) {
  // Lists the dynamic symbols that the library defines, sorted by name. A helper left visible
  // would add a line, and a mangled C++ name would not match.
  EXPECT_EQ(RunCommand("nm -D --defined-only -j " INKVALE_LIBRARY).output,
            "ExportToAll\nGetFileInfo\n");
}

TEST(ExampleHost, FillsTheRecordFromItsOptions) {
  const XScratchFolder folder;
  // Runs in the scratch folder, so relative outputs land there; the path of the sample therefore
  // has to be absolute.
  const auto convert = [&](const std::string& arguments) {
    return RunCommand("cd " + folder / "" + " && " INKVALE_CONVERT " " + arguments);
  };
  EXPECT_EQ(convert(INKVALE_SAMPLE " --count").output, "2\n");
  EXPECT_EQ(convert(INKVALE_SAMPLE " new/sample.pdf").status, 0);
  EXPECT_THAT(RunCommand("pdfinfo " + folder / "new/sample.pdf").output,
              HasSubstr("576 x 408 pts"));
  EXPECT_EQ(convert(INKVALE_SAMPLE " pages --format jpeg --pages 2").status, 0);
  EXPECT_THAT(ListFolder(folder / "pages"), ElementsAre("sample_Page_2.jpg"));

  const XCommandResult failure = convert("gone.xps gone.txt");
  // Status 1 is a failed export, and 2 a command line that the host refuses.
  EXPECT_EQ(failure.status, 1);
  EXPECT_THAT(failure.output, HasSubstr("cannot be opened (-101)"));
  // What the library prints on a failure goes to standard error, on a line apart from the host's.
  EXPECT_EQ(convert("gone.xps --count 2>/dev/null").output, "");
  EXPECT_EQ(convert("gone.xps gone.pdf 2>/dev/null").output, "");
  // The order of the redirections matters: standard error is first sent to where the output is
  // collected, and only then is standard output dropped. The other way round, both would be lost.
  EXPECT_EQ(convert("gone.xps --count 2>&1 >/dev/null").output,
            "-101\nconvert: the input file cannot be opened (-101)\n");
  EXPECT_EQ(convert(INKVALE_SAMPLE " x --format gif").status, 2);
}

TEST(ExampleHost, RefusesWhatItCannotDoInOneLine) {
  const XScratchFolder folder;
  // Works on a copy, since some cases name the input as the output.
  WriteFile(folder / "in.xps", ReadFile(INKVALE_SAMPLE));
  const struct {
    std::string arguments, output;
  } cases[] = {
      {"in.xps x.pdf --pages 0", "convert: --pages 0 is outside the document, which has 2 pages\n"},
      {"in.xps x.pdf --pages 3", "convert: --pages 3 is outside the document, which has 2 pages\n"},
      {"in.xps x.pdf --pages 2-3",
       "convert: --pages 2-3 is outside the document, which has 2 pages\n"},
      {"in.xps x.pdf --pages 2-1", "convert: --pages 2-1 is empty; the document has 2 pages\n"},
      {"in.xps in.xps",
       "convert: the output " + folder / "in.xps" + " is the input; it would be overwritten\n"},
      {"in.xps in.xps/x.pdf",
       "convert: cannot make the folder " + folder / "in.xps" + ": Not a directory\n"},
      {"in.xps x.pdf --bogus", "convert: unknown option '--bogus'; see --help\n"},
      {"in.xps x.pdf -z", "convert: unknown option '-z'; see --help\n"},
      {"in.xps x.pdf --pages", "convert: option '--pages' needs a value; see --help\n"},
  };
  for (const auto& [arguments, output] : cases) {
    const XCommandResult result =
        RunCommand("cd " + folder / "" + " && " INKVALE_CONVERT " " + arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.output, output);
  }
  // Must come before the successful runs below: a refused command leaves neither a file nor a
  // folder behind, and the input keeps its bytes.
  EXPECT_THAT(ListFolder(folder.Path()), ElementsAre("in.xps"));
  EXPECT_TRUE(ReadFile(folder / "in.xps") == ReadFile(INKVALE_SAMPLE));

  // The same folder and names then work with page ranges that end exactly at the last page, so the
  // refusals were due to the arguments alone.
  const XCommandResult done =
      RunCommand("cd " + folder / "" +
                 " && " INKVALE_CONVERT " in.xps pages --pages 2 && " INKVALE_CONVERT
                 " in.xps x.pdf --pages 1-2");
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.output,
            "The images are in " + folder / "pages" + "\nWrote " + folder / "x.pdf" + "\n");
  EXPECT_THAT(ListFolder(folder / "pages"), ElementsAre("in_Page_2.png"));
}

}  // namespace
}  // namespace inkvale::test
