/*
 * Builds a flat list of bookmarks by reading the structure part of each FixedDocument that has
 * one. An entry's target is looked up in the XDocumentContext by name, then by page part, and is
 * else taken as a page number, so the pages and targets must be loaded before LoadOutline runs.
 */
#include "package/outline.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/numbers.h"
#include "package/uri.h"

namespace inkvale {
namespace {

// Follows the first child at each step; another name or a missing child anywhere on the way gives
// null.
const XXmlNode* FindDocumentOutline(const XXmlNode* node) {
  for (const std::string_view name : {"DocumentStructure", "DocumentStructure.Outline"}) {
    if (!node || node->name != name) return nullptr;
    node = node->firstChild;
  }
  return node && node->name == "DocumentOutline" ? node : nullptr;
}

XNamedDestination ReadOutlineTarget(const XDocumentContext& document, std::string_view baseUri,
                                    const XXmlNode& entry) {
  const std::optional<std::string_view> uri = entry.FindAttribute("OutlineTarget");
  if (!uri) return {};
  // Without a "#", rfind gives npos and npos + 1 is 0, so the whole text is the fragment, as in a
  // bare "12".
  const std::string_view fragment = uri->substr(uri->rfind('#') + 1);
  if (const XLinkTarget* target = document.FindLinkTarget(fragment)) {
    return {{target->pageIndex, target->bounds}, target->name};
  }
  // An entry that names a page leads to its top, whatever else its fragment says.
  if (!IsAbsoluteUri(*uri)) {
    const std::string resolved = ResolveUri(baseUri, uri->substr(0, uri->find('#')));
    if (const XPage* page = document.FindPage(resolved)) return {{page->index}};
  }
  const bool isPageNumber = !fragment.empty() && IsDigit(fragment.front());
  // Page numbers count from 1 and indices from 0: "#12" gives 11, and "#0" is raised to 1 and
  // gives 0.
  return {{isPageNumber ? std::max(ReadInteger(fragment), 1) - 1 : 0}};
}

void ReadOutlineEntries(const XDocumentContext& document, std::string_view baseUri,
                        const XXmlNode& outline, std::vector<XOutlineNode>& nodes) {
  std::optional<int> previousLevel;
  int depth = 0;
  for (const XXmlNode& entry : outline.Children()) {
    const auto title = entry.FindAttribute("Description");
    if (entry.name != "OutlineEntry" || !title) continue;
    // Levels may skip numbers; the tree goes down one step at a time.
    const int level = ReadInteger(entry.FindAttribute("OutlineLevel").value_or("1"));
    // Levels 1, 3, 3, 2, 1 give the depths 0, 1, 1, 1, 0. The first entry has no previous level
    // and stays at 0.
    if (level >= 1) depth = std::min(depth, level - 1);
    if (previousLevel && *previousLevel < level) ++depth;
    previousLevel = level;
    // The title is copied, since the parsed part that it points into is gone before the list is
    // returned.
    nodes.push_back({std::string(*title), depth, ReadOutlineTarget(document, baseUri, entry)});
  }
}

}  // namespace

std::vector<XOutlineNode> LoadOutline(XDocumentContext& document) {
  std::vector<XOutlineNode> nodes;
  for (const XFixedDocument& fixedDocument : document.Documents()) {
    if (fixedDocument.structurePartName.empty()) continue;
    const XXmlDocument structure = document.ReadStructurePart(fixedDocument.structurePartName);
    if (const XXmlNode* outline = FindDocumentOutline(structure.Root())) {
      ReadOutlineEntries(document, FolderOf(fixedDocument.structurePartName), *outline, nodes);
    }
  }
  return nodes;
}

}  // namespace inkvale
