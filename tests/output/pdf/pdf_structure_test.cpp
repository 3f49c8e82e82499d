/*
 * Adds links, named destinations, an outline and document information to PDFs that cairo wrote,
 * and checks the bytes and what qpdf and poppler read back. The fixture records pages and items in
 * `structure_`, then `Rewrite` copies an input through a scratch file into `path_`, and `Ask` runs
 * a program on that file. Most tests run twice, on a packed input and on one with a classic table.
 * Pages must be begun in the order of the input, since a recorded page is matched to the input's
 * page by its index. The last tests look at memory charges and at the scratch file itself.
 */
#include <cairo-pdf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "base/limits.h"
#include "base/memory_budget.h"
#include "base/numbers.h"
#include "output/pdf/structure/pdf_rewriter.h"
#include "support/files.h"
#include "support/host.h"

namespace inkvale::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Expected y values in the tests derive from these, because PDF measures y from the bottom: y 100
// on the second page becomes 400 - 100 = 300.
constexpr double kPageHeights[] = {300, 400, 500};

/// Three pages of the heights above, from cairo 1.18.4: object streams and a cross-reference
/// stream.
std::string PackedPdf() { return ReadFile(FixturePath("three_pages_cairo_1_18.pdf")); }

/// Pages of the heights above in turn, with a classic table. The first has an image that does
/// not compress, and so is larger than any buffer.
std::string ClassicPdf(int pageCount = 3) {
  constexpr int kSide = 300;
  XBytes noise(kSide * kSide * 4);
  // A default-seeded generator gives the same bytes in each run, so a failure can be repeated.
  std::generate(noise.begin(), noise.end(), std::mt19937());

  std::string pdf;
  // Cairo hands over the PDF in pieces. `pdf` is declared before the surface and so outlives it,
  // as this callback needs.
  const auto append = [](void* to, const unsigned char* bytes, unsigned count) {
    *static_cast<std::string*>(to) += AsText({bytes, count});
    return CAIRO_STATUS_SUCCESS;
  };
  const XHandle<cairo_surface_t, cairo_surface_destroy> surface(
      cairo_pdf_surface_create_for_stream(append, &pdf, 200, 300));
  // PDF 1.4 has neither object streams nor cross-reference streams, which is what forces the
  // classic table.
  cairo_pdf_surface_restrict_to_version(surface.get(), CAIRO_PDF_VERSION_1_4);
  const XHandle<cairo_t, cairo_destroy> cairo(cairo_create(surface.get()));

  // The image surface borrows the noise without copying it, so `noise` has to stay alive and
  // unchanged until the PDF is finished.
  const XHandle<cairo_surface_t, cairo_surface_destroy> image(cairo_image_surface_create_for_data(
      noise.data(), CAIRO_FORMAT_RGB24, kSide, kSide, kSide * 4));
  cairo_set_source_surface(cairo.get(), image.get(), 0, 0);
  cairo_paint(cairo.get());
  cairo_show_page(cairo.get());

  for (int i = 1; i < pageCount; ++i) {
    // Cairo takes a new size only before anything is drawn on the page, so this precedes
    // `cairo_show_page`. The first page keeps the 300 given at creation.
    cairo_pdf_surface_set_size(surface.get(), 200, kPageHeights[i % 3]);
    cairo_show_page(cairo.get());
  }
  // Finishing writes the rest of the file, with its table and trailer. Left to the destructor, it
  // would come after `pdf` had already been returned.
  cairo_surface_finish(surface.get());
  return pdf;
}

/// The number that the first added object gets.
int FirstNewNumber(const std::string& cairoPdf) {
  // The trailer's size is one more than the highest object number in use, so "/Size 20" makes 20
  // the first free number. The parse stops at the first character that is not a digit.
  return std::stoi(cairoPdf.substr(cairoPdf.rfind("/Size ") + 6));
}

class PdfStructure : public testing::Test {
 protected:
  // The input goes through a scratch file because the rewriter reads from a file. An error it
  // throws passes through to the caller before `Finish` is reached, which the tests for refused
  // input rely on.
  void Rewrite(const std::string& cairoPdf) {
    XFile scratch = XFile::CreateScratch(path_).value();
    ASSERT_TRUE(scratch.Write(AsBytes(cairoPdf)));
    XOutputFile output(path_);
    WritePdfWithStructure(scratch, structure_, output);
    output.Finish();
  }

  /// What a program prints about the result, which it must accept without a warning.
  std::string Ask(const std::string& program, const std::string& filter = "") {
    // The filter follows the path, so it can be a pipe into another program. With `grep`, finding
    // nothing also fails the status check, since it then exits with 1.
    const XCommandResult result = RunCommand(program + " " + path_ + filter);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_THAT(result.output, Not(HasSubstr("Syntax Error")));
    return result.output;
  }

  XScratchFolder folder_;
  // Must stay below `folder_`: members are initialized in the order of declaration.
  const std::string path_ = folder_ / "out.pdf";
  XPdfStructure structure_;
};

/// Holds for both forms of cairo's output.
class PdfStructureInEachForm : public PdfStructure, public testing::WithParamInterface<bool> {
 protected:
  /// Rewrites and checks the PDF, and gives its bytes.
  std::string Result() {
    Rewrite(input_);
    Ask("qpdf --check");
    return ReadFile(path_);
  }

  /// After Result: replaces "#n" by the number of the nth added object, from 0, and "@n" by that of
  /// page n.
  std::string Numbered(std::string_view text) {
    // A line such as "page 1: 4 0 R" has the object number as its third field.
    std::istringstream pages(Ask("qpdf --show-pages", " | awk '/^page/ { print $3 }'"));
    const std::vector<std::string> pageNumbers(std::istream_iterator<std::string>(pages), {});
    std::string numbered;
    while (!text.empty()) {
      if (Consume(text, '#')) {
        // The whole run of digits is taken: with a first new number of 20, "#10 0 obj" becomes "30
        // 0 obj".
        numbered += std::to_string(FirstNewNumber(input_) + TakeInteger(text).value());
      } else if (Consume(text, '@')) {
        numbered += pageNumbers.at(TakeInteger(text).value());
      } else {
        numbered += TakeWhile(text, [](char c) { return c != '#' && c != '@'; });
      }
    }
    return numbered;
  }

  const std::string input_ = GetParam() ? PackedPdf() : ClassicPdf();
};

INSTANTIATE_TEST_SUITE_P(, PdfStructureInEachForm, testing::Bool(),
                         [](const auto& form) { return form.param ? "Packed" : "Classic"; });

TEST_P(PdfStructureInEachForm, KeepsThePagesAndReplacesInformationAndCatalog) {
  const std::string pdf = Result();
  EXPECT_THAT(pdf, HasSubstr(Numbered("#0 0 obj\n<< /Producer  (Vantrel PDF Engine v1.0)\n"
                                      "/Creator  (Vantrel PDF Engine v1.0)\n>>\nendobj\n"
                                      "#1 0 obj\n<< /Type /Catalog\n   /Pages 1 0 R\n>>\nendobj\n"
                                      "xref\n")));
  // Equal first and last positions mean a single occurrence, so cairo's own catalog was not copied
  // along.
  EXPECT_EQ(pdf.find("/Catalog"), pdf.rfind("/Catalog"));
  for (const char* gone : {"cairo", "/Annots", "/ObjStm", "/XRef"}) {
    EXPECT_THAT(pdf, Not(HasSubstr(gone)));
  }
  EXPECT_THAT(ListFolder(folder_.Path()), ElementsAre("out.pdf"));

  // The input then takes the place of the result at the same path, so both renderings come from
  // the same command and must agree in every pixel.
  const std::string pixels = Ask("pdftoppm -r 72");
  WriteFile(path_, input_);
  EXPECT_TRUE(pixels == Ask("pdftoppm -r 72"));
}

TEST_P(PdfStructureInEachForm, WritesLinksBeforeTheirPageAndDestinationsAfterIt) {
  structure_.BeginPage(300);
  // Once discarded, this page leaves no gap: the page of height 400 takes index 1 and so matches
  // the second page of the input. Its destination "top" is forgotten too, which lets the later one
  // count.
  structure_.BeginPage(999);
  structure_.AddUriLink({1, 2, 3, 4}, "https://example.com/discarded");
  structure_.AddNamedDestination("top", {7, 7});
  structure_.DiscardPage();
  structure_.BeginPage(400);
  structure_.AddUriLink({10, 20.5, 30.125, 40}, "https://example.com/a)(\\");
  structure_.AddUriLink({1, 2, 3, 4}, "");
  // Coordinates that a PDF cannot hold are tamed: the tiny negative and the NaN come out as 0, and
  // the huge ones are held to 1000000000, negative here because y is flipped.
  structure_.AddGoToLink({-1e-9, NAN, 1e300, INFINITY}, "top");
  // The same URI again shares the action of the first.
  structure_.AddUriLink({5, 6, 7, 8}, "https://example.com/a)(\\");
  structure_.AddNamedDestination("top", {1.0 / 3, 100});
  structure_.BeginPage(500);
  // The name is taken already, so the first "top", on the page of height 400, stays in force.
  structure_.AddNamedDestination("top", {0, 0});

  const std::string pdf = Result();
  EXPECT_THAT(pdf, HasSubstr(Numbered(
                       "#0 0 obj\n<< /Type /Annot\n/Border [0 0 0]\n/Subtype /Link\n"
                       "/Rect [10 379.5 30.125 360]\n/A #1 0 R\n>>\nendobj\n"
                       "#1 0 obj\n<</URI (https://example.com/a\\)\\(\\\\)\n/S /URI\n>>\nendobj\n"
                       "#2 0 obj\n<< /Type /Annot\n/Border [0 0 0]\n/Subtype /Link\n"
                       "/Rect [0 0 1000000000 -1000000000]\n/A #3 0 R\n>>\nendobj\n"
                       "#3 0 obj\n<</D (top)\n/S /GoTo\n>>\nendobj\n"
                       "#4 0 obj\n<< /Type /Annot\n/Border [0 0 0]\n/Subtype /Link\n"
                       "/Rect [5 394 7 392]\n/A #1 0 R\n>>\nendobj\n"
                       "@1 0 obj\n<< /Type /Page")));
  // The entry goes right behind the line with the page's resources, in both forms of input.
  EXPECT_THAT(Ask("grep -a -B1 '^/Annots'"), testing::StartsWith("   /Resources "));
  EXPECT_THAT(pdf, HasSubstr(Numbered("/Annots [#0 0 R #2 0 R #4 0 R ]\n")));
  EXPECT_EQ(pdf.find("/Annots"), pdf.rfind("/Annots"));
  EXPECT_THAT(pdf, HasSubstr(Numbered(">>\nendobj\n"
                                      "#5 0 obj\n<< /D [@1 0 R  /XYZ 0.333333 300 0]\n>>\nendobj\n"
                                      "#6 0 obj\n(top)\nendobj\n")));
  EXPECT_THAT(pdf,
              HasSubstr(Numbered(
                  "#8 0 obj\n<< /Limits [#6 0 R  #6 0 R]\n/Names [#6 0 R #5 0 R ]\n>>\nendobj\n"
                  "#9 0 obj\n<< /Dests \n<< /Kids [#8 0 R]\n>>\n>>\nendobj\n"
                  "#10 0 obj\n<< /Type /Catalog\n   /Pages 1 0 R\n   /Names #9 0 R\n>>\n")));
  EXPECT_THAT(Ask("pdfinfo -url"), HasSubstr("2  Annotation    https://example.com/a)(\\\n"));
}

TEST_P(PdfStructureInEachForm, WritesTheOutlineChildrenFirstThenLaterSiblings) {
  for (const double height : kPageHeights) structure_.BeginPage(height);
  structure_.AddNamedDestination("end", {5, 50});
  // B goes to the named "end", at 500 - 50 = 450, not to its own page. C's name is unknown, so its
  // own place on the second page counts, at 400 - 20 = 380. Pages 3 and -1 do not exist, so those
  // items get no destination.
  structure_.SetOutline({{"A", 0, "", {0, {1, 10}}},
                         {"B", 1, "end", {0, {}}},
                         {"C", 2, "unknown", {1, {2, 20}}},
                         {"", 1, "", {3, {}}},
                         {"E", 0, "", {-1, {}}}});

  const std::string pdf = Result();
  // Numbers follow the order of the items, from #4 for A to #8 for E, while the objects are
  // written in another order. A count covers direct children and is negative for a closed item: A
  // has -2 although C lies below it as well.
  EXPECT_THAT(
      pdf,
      HasSubstr(Numbered(
          "#6 0 obj\n<< /Parent #5 0 R\n/Dest [@1 0 R  /XYZ 2 380 0]\n"
          "/Title <feff0043>\n>>\nendobj\n"
          "#7 0 obj\n<< /Parent #4 0 R\n/Prev #5 0 R\n/Title <feff>\n>>\nendobj\n"
          "#5 0 obj\n<< /Parent #4 0 R\n/Dest [@2 0 R  /XYZ 5 450 0]\n/Next #7 0 R\n"
          "/First #6 0 R\n/Last #6 0 R\n/Title <feff0042>\n/Count -1\n>>\nendobj\n"
          "#8 0 obj\n<< /Parent #3 0 R\n/Prev #4 0 R\n/Title <feff0045>\n>>\nendobj\n"
          "#4 0 obj\n<< /Parent #3 0 R\n/Dest [@0 0 R  /XYZ 1 290 0]\n/Next #8 0 R\n"
          "/First #5 0 R\n/Last #7 0 R\n/Title <feff0041>\n/Count -2\n>>\nendobj\n"
          "#3 0 obj\n<< /Type /Outlines\n/First #4 0 R\n/Last #8 0 R\n/Count 2\n>>\nendobj\n")));
  EXPECT_THAT(Ask("pdftohtml -xml -i -stdout"),
              HasSubstr("<item page=\"1\">A</item>\n<outline>\n<item page=\"3\">B</item>\n"
                        "<outline>\n<item page=\"2\">C</item>\n"));
}

TEST_P(PdfStructureInEachForm, SortsElevenNamesByTheirBytesIntoTwoLeaves) {
  structure_.BeginPage(300);
  // The nth name added, from 0, has its destination in #2n and its string in #2n+1, so "B" owns
  // #20 and #21. As unsigned bytes, "B" sorts before "a", and the accented letter after "i". A
  // leaf takes ten names, which leaves that letter alone in the second.
  for (const char* name : {"\xC3\xA9", "a", "b", "c", "d", "e", "f", "g", "h", "i", "B"}) {
    structure_.AddNamedDestination(name, {});
  }
  const std::string pdf = Result();
  EXPECT_THAT(pdf, HasSubstr(Numbered("#23 0 obj\n<< /Limits [#21 0 R  #19 0 R]\n"
                                      "/Names [#21 0 R #20 0 R #3 0 R #2 0 R ")));
  EXPECT_THAT(
      pdf, HasSubstr(Numbered(
               "#24 0 obj\n<< /Limits [#1 0 R  #1 0 R]\n/Names [#1 0 R #0 0 R ]\n>>\nendobj\n"
               "#25 0 obj\n<< /Limits [#21 0 R  #1 0 R]\n/Kids [#23 0 R #24 0 R ]\n>>\nendobj\n")));
}

TEST_P(PdfStructureInEachForm, AReaderFindsEachOfHundredsOfNames) {
  for (int page = 0; page < 3; ++page) {
    structure_.BeginPage(kPageHeights[page]);
    // Steps of three put name i on page i % 3. Name 5 is thus on the third page, at 500 - 100 =
    // 400.
    for (int i = page; i < 777; i += 3) {
      structure_.AddNamedDestination(std::to_string(i), {static_cast<double>(i), 100});
    }
  }
  Result();
  const std::string list = Ask("pdfinfo -dests", " | tr -s ' '");
  for (int i = 0; i < 777; ++i) {
    const std::string number = std::to_string(i);
    ASSERT_THAT(list, HasSubstr(std::to_string(i % 3 + 1) + " [ XYZ " + number + " " +
                                std::to_string(200 + i % 3 * 100) + " null ] \"" + number + '"'));
  }
}

TEST_P(PdfStructureInEachForm, EveryByteOfAStringSurvives) {
  // A reader turns a bare CR LF within a literal string into a single LF, so this pair must be
  // written in a form that survives.
  std::string name = "\r\n";
  for (int byte = 0; byte < 256; ++byte) name += static_cast<char>(byte);
  std::string hex;
  for (const uint8_t byte : AsBytes(name)) {
    hex += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 0xF]};
  }
  structure_.BeginPage(300);
  structure_.AddNamedDestination(name, {});
  Result();
  EXPECT_EQ(Ask(Numbered("qpdf --show-object=#1")), "<" + hex + ">\n");
}

TEST_P(PdfStructureInEachForm, WritesTheInformationInTheOrderOfAdding) {
  // Dates are written as literal strings, the other entries as UTF-16BE in hex behind a byte order
  // mark, with a surrogate pair for U+1F600. Text that is not valid UTF-8 becomes empty as a
  // whole, not just from the wrong byte on.
  structure_.AddInfoEntry(XPdfInfoKey::ModDate, "D:20240229120000Z");
  structure_.AddInfoEntry(XPdfInfoKey::Title, "Ab");
  structure_.AddInfoEntry(XPdfInfoKey::Author, "\u00E9\uFFFD\U0001F600");
  structure_.AddInfoEntry(XPdfInfoKey::Subject, "cut \xC3");
  structure_.AddInfoEntry(XPdfInfoKey::Keywords, "surrogate \xED\xA0\x80");
  structure_.AddInfoEntry(XPdfInfoKey::Creator, "");
  structure_.AddInfoEntry(XPdfInfoKey::Producer, "P");
  structure_.AddInfoEntry(XPdfInfoKey::CreationDate, "(");
  EXPECT_THAT(Result(), HasSubstr(" 0 obj\n<< /ModDate (D:20240229120000Z)\n/Title <feff00410062>\n"
                                  "/Author <feff00e9fffdd83dde00>\n/Subject <feff>\n"
                                  "/Keywords <feff>\n/Creator <feff>\n/Producer <feff0050>\n"
                                  "/CreationDate (\\()\n>>\nendobj\n"));
  EXPECT_THAT(Ask("pdfinfo"), HasSubstr(" Ab\n"));
}

TEST_P(PdfStructureInEachForm, RefusesWhatItDoesNotUnderstandAndLeavesNoFile) {
  // Apart from the shifted header, the replacements have the length of what they replace, so the
  // offsets in the table still hold and the named fault is the one met.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    return std::string(input_).replace(input_.rfind(from), from.size(), to);
  };
  const struct {
    std::string_view fault;
    std::string pdf;
  } cases[] = {
      {"empty", ""},
      {"cut short", input_.substr(0, input_.size() - 10)},
      {"shifted", replaced("%PDF-", "%PDF-  ")},
      {"an object is not where it should be", replaced("\n4 0 obj", "\n9 0 obj")},
      {"updated", replaced("/Info", "/Prev")},
      {"no catalog", replaced("/Root", "/Boot")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CatchError([&] { Rewrite(c.pdf); }), XErrOutputOpen) << c.fault;
  }
  // Four recorded pages against three in the input are refused. Fewer are accepted, as the tests
  // that begin one page or none show.
  for (int i = 0; i < 4; ++i) structure_.BeginPage(300);
  EXPECT_EQ(CatchError([&] { Rewrite(input_); }), XErrOutputOpen) << "a page is missing";
  EXPECT_THAT(ListFolder(folder_.Path()), IsEmpty());
}

TEST_F(PdfStructure, NoWrongByteInTheInputCrashes) {
  structure_.BeginPage(300);
  // The link gives the rewriter a page dictionary to extend, so that path meets the damaged bytes
  // as well.
  structure_.AddGoToLink({}, "x");
  const std::string intact = PackedPdf();
  for (size_t i = 0; i < intact.size(); ++i) {
    for (const char wrong : {'9', '('}) {
      std::string pdf = intact;
      pdf[i] = wrong;
      // Some changes do no harm, so success counts as well as this one error; any other error code
      // fails.
      EXPECT_EQ(CatchError([&] { Rewrite(pdf); }).value_or(XErrOutputOpen), XErrOutputOpen) << i;
    }
  }
}

TEST_F(PdfStructure, CopesWithManyPagesAndWithOutlinesOfAnyLengthAndDepth) {
  constexpr int kPages = 5'000;
  constexpr int kItems = 100'000;
  for (int i = 0; i < kPages; ++i) {
    structure_.BeginPage(kPageHeights[i % 3]);
    structure_.AddGoToLink({0, 0, 9, 9}, "0");
    structure_.AddNamedDestination(std::to_string(i), {});
  }
  std::vector<XPdfOutlineItem> items(2 * kItems);
  // The first half stays at depth 0. The second half goes one deeper with each item, from 0 to
  // 99,999, so 100,001 items are at the top and 99,999 have exactly one child.
  for (int i = 0; i < kItems; ++i) items[kItems + i].depth = i;
  structure_.SetOutline(std::move(items));
  Rewrite(ClassicPdf(kPages));

  EXPECT_EQ(Ask("qpdf --show-npages"), "5000\n");
  EXPECT_EQ(Ask("grep -ac '^/Count -1$'"), "99999\n");
  EXPECT_EQ(Ask("grep -ac '^/Count 100001$'"), "1\n");
}

TEST_F(PdfStructure, AFailedWriteIsAnError) {
  XFile scratch = XFile::CreateScratch("/dev/full").value();
  ASSERT_TRUE(scratch.Write(AsBytes(PackedPdf())));
  XOutputFile output("/dev/full");
  // Writes to this device fail for lack of space. The error must come out of this call, as
  // `Finish` is not reached.
  EXPECT_EQ(CatchError([&] { WritePdfWithStructure(scratch, structure_, output); }),
            XErrOutputOpen);
}

TEST(PdfStructureMemory, ADiscardedPageGivesBackWhatItsLinksHeldAndLeavesNoAction) {
  XMemoryBudget budget(kMiB);
  const XMemoryScope scope(budget);
  XPdfStructure structure;
  const std::string longUri = "https://example.com/" + std::string(1000, 'a');
  structure.BeginPage(100);
  structure.AddUriLink({}, "https://example.com/kept");
  // Taken before the page begins, so the equality below also covers the charge for the page
  // itself.
  const int64_t left = budget.Left();
  structure.BeginPage(100);
  for (int i = 0; i < 40; ++i) structure.AddUriLink({}, longUri + std::to_string(i));
  structure.AddGoToLink({}, "name");
  structure.DiscardPage();
  EXPECT_EQ(budget.Left(), left);
  EXPECT_EQ(structure.Actions().size(), 1);

  // A later page that names them again holds them afresh.
  structure.BeginPage(100);
  structure.AddUriLink({}, longUri + "0");
  structure.AddUriLink({}, "https://example.com/kept");
  // The discarded actions left no holes: the kept one is still at index 0, and the long URI gets
  // index 1.
  ASSERT_EQ(structure.Actions().size(), 2);
  EXPECT_EQ(structure.Actions()[1].text, longUri + "0");
  EXPECT_EQ(structure.Pages().back().links[0].actionIndex, 1);
  EXPECT_EQ(structure.Pages().back().links[1].actionIndex, 0);
}

TEST(PdfStructureMemory, NamedDestinationsChargeWhatTheyHoldOnceForEachName) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer keeps its own heap";
  constexpr int64_t kBudget = 1024 * kMiB;
  XMemoryBudget budget(kBudget);
  const XMemoryScope scope(budget);
  XPdfStructure structure;
  structure.BeginPage(100);
  const int64_t heap = HeapInUse();
  // As a brush would place its named elements, each of them on each of its uses.
  for (int use = 0; use < 10; ++use) {
    // 50,000 calls name 5,000 destinations of about 1 KB each. Charging every call would come to
    // some 50 MB instead of 5, far outside the tenth allowed below.
    for (int i = 0; i < 5000; ++i) {
      structure.AddNamedDestination(std::string(1000, 'n') + std::to_string(i), {});
    }
  }
  const int64_t held = HeapInUse() - heap;
  const int64_t charged = kBudget - budget.Left();
  EXPECT_EQ(structure.Pages().back().destinations.size(), 5000);
  EXPECT_GE(charged, held * 9 / 10);
  EXPECT_LE(charged, held * 11 / 10);
  structure.DiscardPage();
  EXPECT_EQ(budget.Left(), kBudget);
}

TEST(ScratchFile, HasNoNameAndLiesBesideTheOutputWhereItCan) {
  const XScratchFolder folder;
  const auto folderOfScratch = [](const std::string& besidePath) {
    const XFile file = XFile::CreateScratch(besidePath).value();
    // Linux shows an open file without a name as a path ending in "(deleted)", whose parent is
    // still the folder it was made in. The link exists while the file is open, so it is read
    // before `file` goes.
    const auto path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file.Descriptor()));
    EXPECT_THAT(path.string(), testing::EndsWith("(deleted)"));
    return path.parent_path();
  };
  const auto temporary = std::filesystem::temp_directory_path();
  // Compares the folders themselves and not their spelling, so a symbolic link in the temporary
  // path does no harm.
  EXPECT_TRUE(equivalent(folderOfScratch(folder / "out.pdf"), folder.Path()));
  EXPECT_TRUE(equivalent(folderOfScratch(folder / "missing/out.pdf"), temporary));
  EXPECT_TRUE(equivalent(folderOfScratch("/dev/null"), temporary));
}

}  // namespace
}  // namespace inkvale::test
