/*
 * Parses a page's part on demand, finds the FixedPage in it and replaces the listed size by the
 * page's own. Release drops the parsed markup and the links but leaves the size.
 */
#include "package/page.h"

#include "base/error.h"
#include "base/numbers.h"
#include "package/alternate_content.h"

namespace inkvale {
namespace {

const XXmlNode& FindFixedPage(const XXmlNode& root) {
  if (root.name == "FixedPage") return root;
  if (root.name != kAlternateContent) {
    PrintDiagnostic("Expected FixedPage element (But found %s)", std::string(root.name).c_str());
  } else if (const XXmlNode* selected = ResolveAlternateContent(root)) {
    return *selected;
  } else {
    PrintDiagnostic("Expected FixedPage element");
  }
  throw XErrNotFixedPage;
}

int ReadDimension(const XXmlNode& page, const char* attribute, XErrorCode missing) {
  // A number in any form that XML allows, such as "2.0e2", kept whole.
  if (const auto text = page.FindAttribute(attribute)) return ClampToInt(ReadReal(*text));
  PrintDiagnostic("FixedPage missing required attribute: %s", attribute);
  throw XErrorCode{missing};
}

}  // namespace

void XPage::LoadHeader(XZipArchive& archive) {
  markup.emplace(archive.ReadPart(name));
  // A part without an element is accepted, and the page keeps the size it had.
  if (!markup->Root()) return;
  root = &FindFixedPage(*markup->Root());
  width = ReadDimension(*root, "Width", XErrPageWidthMissing);
  height = ReadDimension(*root, "Height", XErrPageHeightMissing);
}

void XPage::Release() {
  // root points into markup, so the two go together.
  root = nullptr;
  markup.reset();
  // Assigning a new vector gives back the capacity, which clear() would keep.
  links = std::vector<XPageLink>();
  linksCharge = XMemoryCharge();
}

}  // namespace inkvale
