// The bookmarks of a document, from the DocumentStructure parts of its FixedDocuments.
#pragma once

#include <string>
#include <vector>

#include "package/destination.h"
#include "package/document_context.h"

namespace inkvale {

/// An entry of the outline. The tree is a list in reading order, so that no depth costs stack: an
/// entry's children are those that follow it one level deeper.
struct XOutlineNode {
  std::string title;
  /// 0 at the top; at most one more than that of the entry before.
  int depth = 0;
  /// Without a name when the entry gives a page number, or names no link target.
  XNamedDestination destination;
};

/// The outlines of all FixedDocuments, one after the other. Throws when a part cannot be read.
std::vector<XOutlineNode> LoadOutline(XDocumentContext& document);

}  // namespace inkvale
