// Packages laid out as office programs write them: documents in folders, parts in pieces.
#include <gmock/gmock.h>

#include "package/outline.h"
#include "support/open_document.h"

namespace inkvale::test {
namespace {

using std::string;
using testing::ElementsAre;

// The relationship type that leads from a document to the part holding its outline.
const string kStructureType = "http://schemas.microsoft.com/xps/2005/06/documentstructure";

/// A sequence naming "/Documents/1/FixedDocument.fdoc", which lists one page beside it.
XParts InFolder() {
  // Starts from the builder's own package for the parts around the sequence, then replaces the
  // sequence and drops the document at the root, so that only the one in the folder can be found.
  XParts parts = XTestPackage().Parts();
  parts["Sequence.fdseq"] =
      "<FixedDocumentSequence><DocumentReference Source='Documents/1/FixedDocument.fdoc'/>"
      "</FixedDocumentSequence>";
  // The page's source is relative to the document's folder and so means
  // "/Documents/1/Pages/1.fpage".
  parts["Documents/1/FixedDocument.fdoc"] =
      "<FixedDocument><PageContent Source='Pages/1.fpage'/></FixedDocument>";
  parts["Documents/1/Pages/1.fpage"] = "<FixedPage Width='9' Height='9'/>";
  parts.erase("Document.fdoc");
  return parts;
}

TEST(Outline, IsFoundBesideADocumentInAFolder) {
  XParts parts = InFolder();
  // The target is relative to the folder that holds "_rels", not to "_rels" itself.
  parts["Documents/1/_rels/FixedDocument.fdoc.rels"] =
      "<Relationships><Relationship Type='" + kStructureType +
      "' Target='Structure/DocStructure.struct'/></Relationships>";
  // The targets are relative to the "Structure" folder, hence the "..". The first entry has no
  // level and still comes out at depth 0, the second at depth 1.
  parts["Documents/1/Structure/DocStructure.struct"] =
      "<DocumentStructure><DocumentStructure.Outline><DocumentOutline>"
      "<OutlineEntry Description='One' OutlineTarget='../FixedDocument.fdoc#1'/>"
      "<OutlineEntry Description='Two' OutlineLevel='2' OutlineTarget='../FixedDocument.fdoc#1'/>"
      "</DocumentOutline></DocumentStructure.Outline></DocumentStructure>";
  XOpenDocument document(parts);
  // Stops here if the load failed, since the outline would then say nothing about where it was
  // looked for.
  ASSERT_EQ(document.result, std::nullopt);
  std::vector<string> titles;
  for (const XOutlineNode& node : LoadOutline(document))
    titles.push_back(node.title + std::to_string(node.depth));
  EXPECT_THAT(titles, ElementsAre("One0", "Two1"));
}

TEST(Document, EndsTheLoadWithTheCodeOfADamagedRelationshipsPart) {
  XParts parts = InFolder();
  // The text ends inside a tag, which is a syntax error; an element merely left open would not be.
  parts["Documents/1/_rels/FixedDocument.fdoc.rels"] = "<Relationships><";
  testing::internal::CaptureStdout();
  XOpenDocument document(parts);
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::HasSubstr("Cannot process FixedDocument rels part"));
  EXPECT_EQ(document.result, XErrXmlSyntax);
  // The page list itself is intact, yet none of its pages may appear once the relationships have
  // failed.
  EXPECT_TRUE(document.Pages().empty());
}

/// Cuts a part into interleaved pieces, at the given offsets.
void CutIntoPieces(XParts& parts, const string& name, const std::vector<size_t>& cuts) {
  // The copy has to come before the erase, which destroys the stored text. A name that is not in
  // the package throws here.
  const string whole = parts.at(name);
  parts.erase(name);
  size_t start = 0;
  // One more piece than there are cuts. Cuts {10, 40} give "[0].piece" with bytes 0 to 9,
  // "[1].piece" with 10 to 39 and "[2].last.piece" with the rest. Cuts must ascend and stay within
  // the part, or the length passed to substr wraps around or its start is out of range.
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : whole.size();
    const string piece = i < cuts.size() ? ".piece" : ".last.piece";
    parts[name + "/[" + std::to_string(i) + "]" + piece] = whole.substr(start, end - start);
    start = end;
  }
}

TEST(Document, ReadsASequenceAndADocumentStoredInPieces) {
  XParts parts = XTestPackage().AddPage("").AddPage("").Parts();
  // The offsets take no account of tags, so a piece need not be XML by itself: the pieces have to
  // be joined before parsing. The whole parts are gone, so nothing else can supply the text.
  CutIntoPieces(parts, "Sequence.fdseq", {10, 40});
  CutIntoPieces(parts, "Document.fdoc", {30});
  XOpenDocument document(parts);
  EXPECT_EQ(document.result, std::nullopt);
  std::vector<string> names;
  for (const XPage& page : document.Pages()) names.push_back(page.name);
  EXPECT_THAT(names, ElementsAre("/Pages/1.fpage", "/Pages/2.fpage"));
}

}  // namespace
}  // namespace inkvale::test
