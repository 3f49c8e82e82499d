// One open document, for the length of one call.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/memory_budget.h"
#include "package/page.h"
#include "package/zip_archive.h"

namespace inkvale {

inline constexpr std::string_view kPackageRelationships = "/_rels/.rels";

struct XFixedDocument {
  std::string name;
  /// The part that holds its outline; empty when there is none.
  std::string structurePartName;
};

/// The package with its documents and its page list. The pages' own markup is read on demand.
class XDocumentContext {
 public:
  /// Loads what can be loaded, and then throws the code of the first thing that could not. The
  /// pages that were found stay.
  void Open(const std::string& path);

  /// Throws XErrFileOpen when no file could be opened.
  XZipArchive& Archive();
  std::span<const XFixedDocument> Documents() const { return documents_; }
  std::span<XPage> Pages() { return pages_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  /// The first target of exactly that name in the document, or null.
  const XLinkTarget* FindLinkTarget(std::string_view name) const;
  /// The page of that part name, however it is spelt (by PartNameKey), or null.
  const XPage* FindPage(std::string_view partName) const;

  /// Parses a part that describes the document, and counts it against kMaxStructureBytes.
  XXmlDocument ReadStructurePart(std::string_view name);

 private:
  class PackageLoader;

  void CountStructureBytes(size_t count);

  std::optional<XZipArchive> archive_;
  std::vector<XFixedDocument> documents_;
  std::vector<XPage> pages_;
  /// Points into pages_, which does not change once it is loaded.
  std::unordered_map<std::string_view, const XLinkTarget*> targetsByName_;
  /// The index in pages_ of each PartNameKey.
  std::unordered_map<std::string, int> pageIndices_;
  // A FixedDocument of a few megabytes can list millions of pages and targets.
  XMemoryCharge documentsCharge_;
  XMemoryCharge pagesCharge_;
  /// The names of pages and targets, and the indices of both.
  XMemoryCharge namesCharge_;
  size_t structureBytes_ = 0;
};

}  // namespace inkvale
