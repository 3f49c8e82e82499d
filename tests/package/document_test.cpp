/*
 * Builds small packages in memory, opens them as documents, and compares what the loader and the
 * readers of links, outline and core properties make of them. XOpenDocument loads while it is
 * constructed and keeps a failure in "result" beside the pages listed up to then, so one object
 * shows both. A page's header is read later, by LoadHeader, whose failures are thrown and turned
 * into a code by CatchError.
 */
#include <gmock/gmock.h>

#include "package/core_properties.h"
#include "package/links.h"
#include "package/outline.h"
#include "support/open_document.h"

namespace inkvale::test {
namespace {

using std::string;
using testing::ElementsAre;

std::vector<string> PageNames(XDocumentContext& document) {
  std::vector<string> names;
  for (const XPage& page : document.Pages()) names.push_back(page.name);
  return names;
}

/// Document "/a/a" lists the page "/a/1" three times, under two spellings; "/b" lists "/2"; "/bad"
/// is no XML.
XParts WithSequence(const std::vector<string>& documents) {
  // The sequence and the documents never close their root elements, which the parser accepts at
  // the end of the text. "bad" is refused because it stops inside a tag.
  string references;
  for (const string& name : documents) references += "<DocumentReference Source='" + name + "'/>";
  return XTestPackage()
      .AddPart("Sequence.fdseq", "<s>" + references)
      .AddPart("a/a",
               "<d><PageContent Source='1'/><PageContent Source='../a/1'/><PageContent "
               "Source='../A/%31'/>")
      .AddPart("b", "<d><PageContent Source='2' Width='7.9' Height='0.79e1'/>")
      .AddPart("bad", "<")
      .Parts();
}

TEST(Document, ListsEachPageOnceInBothDialects) {
  // "%61" is "a", so three of the four references name one document, differing in leading slash,
  // case and escape.
  XParts parts = WithSequence({"a/a", "b", "/a/a", "/A/%61"});
  for (const char* dialect :
       {"schemas.microsoft.com/xps/2005/06", "schemas.openxps.org/oxps/v1.0"}) {
    // The first pass replaces the namespace by itself and leaves the part as it was; only the
    // second changes the dialect.
    parts["_rels/.rels"] =
        ReplaceAll(parts["_rels/.rels"], "schemas.microsoft.com/xps/2005/06", dialect);
    XOpenDocument document(parts);
    EXPECT_EQ(document.result, std::nullopt);
    EXPECT_THAT(PageNames(document), ElementsAre("/a/1", "/2"));
    // Width 7.9 and height 0.79e1 are the same number, and both lose their fraction.
    EXPECT_EQ(document.Pages()[1].width, 7);
    EXPECT_EQ(document.Pages()[1].height, 7);
  }
}

TEST(Document, GoesOnPastAMissingDocumentAndStopsAtADamagedOne) {
  // "gone" sets the code, and "b" is still listed. The code stays that of the missing part
  // although "bad", damaged in another way, comes later.
  XOpenDocument missing(WithSequence({"gone", "b", "bad"}));
  EXPECT_EQ(missing.result, XErrPartMissing);
  EXPECT_THAT(PageNames(missing), ElementsAre("/2"));

  // Capturing has to start before the constructor, which prints the message while it loads.
  testing::internal::CaptureStdout();
  XOpenDocument damaged(WithSequence({"a/a", "bad", "b"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error processing fixed document-111");
  EXPECT_EQ(damaged.result, XErrXmlSyntax);
  // "b" follows the damaged document and is not reached, while the page found before it is kept.
  EXPECT_THAT(PageNames(damaged), ElementsAre("/a/1"));

  XParts parts = WithSequence({"b"});
  parts.erase("Sequence.fdseq");
  EXPECT_EQ(XOpenDocument(parts).result, XErrPartMissing);
}

TEST(Page, NeedsAFixedPageWithASize) {
  const std::pair<string, std::optional<XErrorCode>> cases[] = {
      {"<mc:AlternateContent><mc:Fallback><FixedPage Width='8.9' Height='9'/>", std::nullopt},
      // XML's number syntax, kept whole.
      {"<FixedPage Width=' 0.8e1' Height='+9.99E0'/>", std::nullopt},
      {"<mc:AlternateContent/>", XErrNotFixedPage},
      {"<Canvas/>", XErrNotFixedPage},
      {"<FixedPage Height='9'/>", XErrPageWidthMissing},
      {"<FixedPage Width='8'/>", XErrPageHeightMissing}};
  for (const auto& [markup, code] : cases) {
    // AddPart puts the markup in place of the empty page that AddPage made. The document still
    // lists the page, whatever its markup, so index 0 exists in each case.
    XOpenDocument document(XTestPackage().AddPage("").AddPart("Pages/1.fpage", markup));
    XPage& page = document.Pages()[0];
    EXPECT_EQ(CatchError([&] { page.LoadHeader(document.Archive()); }), code) << markup;
    // The fraction goes before the scaling: 8.9 becomes 8, and at 192 dpi, twice 96, that is 16,
    // where 8.9 * 2 would have given 17. Cases that expect a code have no bounds to compare.
    EXPECT_TRUE(code || page.GetBounds(192) == (XRect{0, 0, 16, 18}));
  }
}

TEST(Links, LeadOutOfTheDocumentOrToAName) {
  // The second page carries the name "Two", so a link to that name leads to index 1.
  const XOpenDocument document(XTestPackage().AddPage("").AddPage("", 9, 9, {"Two"}));
  const auto lead = [&](std::string_view uri) {
    return MakeLinkDestination(document, "/Pages/", uri);
  };
  EXPECT_EQ(std::get<XURIDestination>(lead("https://example.com/#Two")).uri,
            "https://example.com/#Two");
  EXPECT_EQ(std::get<XNamedDestination>(lead("../Document.fdoc#Two")).pageIndex, 1);
  // A name that no page has is kept in the destination, and a target without a fragment gives an
  // empty name.
  EXPECT_EQ(std::get<XNamedDestination>(lead("#Unknown")).name, "Unknown");
  EXPECT_EQ(std::get<XNamedDestination>(lead("other.xps")).name, "");
}

TEST(Outline, GoesDownOneLevelAtATime) {
  // The depth is the number of enclosing entries with a lower level, so a jump in levels adds one
  // step. In 1, 4, 4, 2, 3 both 4s lie directly under the 1, at depth 1; the 2 closes them and is
  // at depth 1 too; the 3 below it is at 2.
  const std::pair<std::vector<int>, std::vector<int>> cases[] = {{{1, 2, 2, 3, 1}, {0, 1, 1, 2, 0}},
                                                                 {{1, 4, 4, 2, 3}, {0, 1, 1, 1, 2}},
                                                                 {{3, 3, 1, 2}, {0, 0, 0, 1}}};
  for (const auto& [levels, expected] : cases) {
    string entries;
    for (const int level : levels) {
      // The second entry has no Description and must give no node, or there would be twice as many
      // depths as levels.
      entries += "<OutlineEntry Description='A' OutlineLevel='" + std::to_string(level) +
                 "'/><OutlineEntry OutlineLevel='9'/>";
    }
    XOpenDocument document(XTestPackage().AddPage("").SetOutline(entries));
    std::vector<int> depths;
    for (const XOutlineNode& node : LoadOutline(document)) depths.push_back(node.depth);
    EXPECT_EQ(depths, expected);
  }
}

TEST(Outline, LeadsToATargetOrToAPageCountedFromOne) {
  XOpenDocument document(
      XTestPackage()
          .AddPage("")
          .AddPage("", 9, 9, {"Two"})
          .SetOutline(
              "<OutlineEntry Description='A' OutlineTarget='d#Two'/><OutlineEntry Description='B' "
              "OutlineTarget='d#2'/><OutlineEntry Description='C' OutlineTarget='d#Unknown'/>"));
  std::vector<string> places;
  for (const XOutlineNode& node : LoadOutline(document)) {
    // Title, page index and name run together: "A1Two" is title "A", index 1, name "Two". "#2"
    // counts from one and gives index 1 without a name. An unknown name falls back to index 0 and,
    // unlike in a link, is dropped.
    places.push_back(node.title + std::to_string(node.destination.pageIndex) +
                     node.destination.name);
  }
  EXPECT_THAT(places, ElementsAre("A1Two", "B1", "C0"));
}

TEST(CoreProperties, KeepTheLastTextOfEachKnownName) {
  XOpenDocument document(XTestPackage().AddPage("").SetCoreProperties(
      "<dc:title>old</dc:title><dc:title>new</dc:title><dc:title/><subject>no prefix</subject>"
      "<cp:keywords>k</cp:keywords><version>2</version><dcterms:created>2001</dcterms:created>"
      "<dcterms:modified>soon</dcterms:modified>"));
  const XCoreProperties properties = ReadCoreProperties(document).value();
  // The empty title does not wipe out "new". A subject without its prefix is ignored and adds
  // nothing, while version is read without one.
  EXPECT_EQ(properties.title + properties.subject + properties.keywords + properties.version,
            "newk2");
  // A year alone is enough for a time; text that is no date leaves the time unset.
  EXPECT_TRUE(properties.createdTime);
  EXPECT_FALSE(properties.modifiedTime);

  // A package without the part gives no properties at all, rather than empty ones.
  XOpenDocument without(XTestPackage().AddPage(""));
  EXPECT_FALSE(ReadCoreProperties(without));
}

}  // namespace
}  // namespace inkvale::test
