// One page of the document, with the names that links can reach on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/memory_budget.h"
#include "graphics/geometry.h"
#include "package/destination.h"
#include "package/xml.h"
#include "package/zip_archive.h"

namespace inkvale {

/// A name that the FixedDocument declares for a page.
struct XLinkTarget {
  std::string name;
  int pageIndex = 0;
  /// Whether the interpreter has met an element of that name, and that element's device bounds.
  bool placed = false;
  XRect bounds;
};

struct XPageLink {
  /// The device bounds of the linked element.
  XRect bounds;
  XDestination destination;
};

struct XPage {
  std::string name;
  /// Counted from 0, through all FixedDocuments.
  int index = 0;
  /// In 1/96 inch: as the FixedDocument lists them, until the page's own replace them.
  int width = 0;
  int height = 0;
  std::vector<XLinkTarget> targets;

  // From LoadHeader to Release:
  std::optional<XXmlDocument> markup;
  /// The FixedPage element; null for a part without any element.
  const XXmlNode* root = nullptr;
  /// In the order in which the interpreter met them.
  std::vector<XPageLink> links;
  /// For the links and the text of their destinations.
  XMemoryCharge linksCharge;

  /// Reads the markup and the size. Throws the codes of the archive and the parser,
  /// XErrNotFixedPage, XErrPageWidthMissing and XErrPageHeightMissing.
  void LoadHeader(XZipArchive& archive);
  void Release();

  /// The page on a device of that many dots per inch.
  XRect GetBounds(double resolution) const {
    return {0, 0, width * resolution / kUnitsPerInch, height * resolution / kUnitsPerInch};
  }
};

}  // namespace inkvale
