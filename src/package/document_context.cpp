#include "package/document_context.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include "base/charged_vector.h"
#include "base/limits.h"
#include "base/numbers.h"
#include "package/uri.h"

namespace inkvale {
namespace {

/// Whether a relationship has the type of that name in XPS or in OpenXPS.
bool IsRelationshipType(std::string_view type, std::string_view name) {
  return (Consume(type, "http://schemas.microsoft.com/xps/2005/06/") ||
          Consume(type, "http://schemas.openxps.org/oxps/v1.0/")) &&
         type == name;
}

std::string MakeRelsPartName(std::string_view partName) {
  const std::string_view folder = FolderOf(partName);
  return std::string(folder).append("_rels/").append(partName.substr(folder.size())) + ".rels";
}

/// References in a relationships part start from the folder above "_rels".
std::string_view BaseUriOf(std::string_view partName) {
  const std::string_view folder = FolderOf(partName);
  return folder.substr(0, folder.find("/_rels"));
}

/// A node of an unordered set or map beside its value: the link, the saved hash, the allocator's
/// header and a bucket.
constexpr int64_t kHashNodeBytes = 8 + 8 + 16 + 8;

}  // namespace

/// Follows the package's relationships to the sequence, its documents and their pages.
class XDocumentContext::PackageLoader {
 public:
  explicit PackageLoader(XDocumentContext& context) : context_(context) {}

  /// A sequence or a document that is missing goes to `errors`, and loading goes on.
  void LoadPackage(XFirstError& errors) {
    LoadXmlPart(kPackageRelationships);
    if (startPartName_.empty()) {
      PrintDiagnostic("cannot find fixed document sequence start part");
      throw XErrNoStartPart;
    }
    if (!LoadXmlPart(std::string(startPartName_))) errors.Note(XErrPartMissing);
    // By index, because a document may name further ones.
    for (size_t i = 0; i < context_.documents_.size(); ++i) {
      if (!LoadFixedDocument(i)) errors.Note(XErrPartMissing);
    }
  }

 private:
  bool LoadFixedDocument(size_t index) {
    currentDocument_ = index;
    const std::string name = context_.documents_[index].name;
    try {
      LoadXmlPart(MakeRelsPartName(name));
    } catch (XErrorCode code) {
      PrintDiagnostic("%dCannot process FixedDocument rels part", code);
      throw;
    }
    try {
      return LoadXmlPart(name);
    } catch (XErrorCode) {
      PrintDiagnostic("error processing fixed document");
      throw;
    }
  }

  /// Returns whether the part exists.
  bool LoadXmlPart(std::string_view name) {
    if (!context_.Archive().HasPart(name)) return false;
    const XXmlDocument markup = context_.ReadStructurePart(name);
    const std::string_view base = BaseUriOf(name);
    for (const XXmlNode& element : markup.Elements()) {
      if (element.name == "Relationship") {
        AddRelationship(element, base);
      } else if (element.name == "DocumentReference") {
        AppendDocument(element, base);
      } else if (element.name == "PageContent") {
        AppendPage(element, base);
      } else if (element.name == "LinkTarget") {
        AddLinkTarget(element);
      }
    }
    return true;
  }

  void AddRelationship(const XXmlNode& element, std::string_view base) {
    const auto type = element.FindAttribute("Type");
    const auto target = element.FindAttribute("Target");
    if (!type || !target) return;
    if (IsRelationshipType(*type, "fixedrepresentation")) {
      startPartName_ = Resolve(base, *target);
    } else if (currentDocument_ && IsRelationshipType(*type, "documentstructure")) {
      context_.documents_[*currentDocument_].structurePartName = Resolve(base, *target);
    }
  }

  void AppendDocument(const XXmlNode& element, std::string_view base) {
    const auto source = element.FindAttribute("Source");
    if (!source) return;
    std::string name = Resolve(base, *source);
    const auto [key, isNew] = documentNames_.insert(PartNameKey(name));
    if (!isNew) return;
    namesCharge_.Grow(ChargeOfName(*key));
    ReserveOneMore(context_.documents_, context_.documentsCharge_);
    context_.namesCharge_.Grow(HeapBytesOf(name));
    context_.documents_.push_back({std::move(name)});
  }

  /// A part listed again, under any spelling of its name, is listed once.
  void AppendPage(const XXmlNode& element, std::string_view base) {
    const auto source = element.FindAttribute("Source");
    if (!source) return;
    std::string name = Resolve(base, *source);
    std::string key = PartNameKey(name);
    if (context_.pageIndices_.contains(key)) return;
    ReserveOneMore(context_.pages_, context_.pagesCharge_);
    // The name, and a node of the index with its key.
    context_.namesCharge_.Grow(HeapBytesOf(name) + HeapBytesOf(key) + kHashNodeBytes +
                               int64_t{sizeof(std::pair<const std::string, int>)});
    context_.pageIndices_.emplace(std::move(key), context_.PageCount());
    context_.pages_.push_back(
        {.name = std::move(name),
         .index = context_.PageCount(),
         .width = ClampToInt(ReadReal(element.FindAttribute("Width").value_or(""))),
         .height = ClampToInt(ReadReal(element.FindAttribute("Height").value_or("")))});
  }

  void AddLinkTarget(const XXmlNode& element) {
    const auto name = element.FindAttribute("Name");
    if (!name || context_.pages_.empty()) return;
    XPage& page = context_.pages_.back();
    // Twice the target, for the room that the page's vector of them keeps, and a node of the index.
    context_.namesCharge_.Grow(2 * int64_t{sizeof(XLinkTarget)} + kHashNodeBytes +
                               int64_t{sizeof(std::pair<std::string_view, const XLinkTarget*>)});
    page.targets.push_back({std::string(*name), page.index});
    context_.namesCharge_.Grow(HeapBytesOf(page.targets.back().name));
  }

  /// Each name that is kept repeats its base, which may be far longer than the reference.
  std::string Resolve(std::string_view base, std::string_view reference) {
    context_.CountStructureBytes(base.size());
    return ResolveUri(base, reference);
  }

  /// A name in the set below.
  static int64_t ChargeOfName(const std::string& name) {
    return int64_t{sizeof(std::string)} + kHashNodeBytes + HeapBytesOf(name);
  }

  XDocumentContext& context_;
  std::string startPartName_;
  std::optional<size_t> currentDocument_;
  /// By PartNameKey.
  std::unordered_set<std::string> documentNames_;
  /// For the set.
  XMemoryCharge namesCharge_;
};

void XDocumentContext::Open(const std::string& path) {
  XFirstError errors;
  const std::optional<XErrorCode> failure = CatchError([&] {
    std::optional<XFile> file = XFile::OpenForReading(path);
    if (!file) throw XErrFileOpen;
    archive_.emplace(std::move(*file));
    PackageLoader(*this).LoadPackage(errors);
  });
  if (failure) {
    PrintDiagnostic("%d", *failure);
    errors.Note(*failure);
  }
  errors.Try([&] {
    for (const XPage& page : pages_) {
      for (const XLinkTarget& target : page.targets) targetsByName_.emplace(target.name, &target);
    }
  });
  errors.ThrowIfAny();
}

XZipArchive& XDocumentContext::Archive() {
  if (!archive_) throw XErrFileOpen;
  return *archive_;
}

const XLinkTarget* XDocumentContext::FindLinkTarget(std::string_view name) const {
  const auto found = targetsByName_.find(name);
  return found == targetsByName_.end() ? nullptr : found->second;
}

const XPage* XDocumentContext::FindPage(std::string_view partName) const {
  const auto found = pageIndices_.find(PartNameKey(partName));
  return found == pageIndices_.end() ? nullptr : &pages_[found->second];
}

XXmlDocument XDocumentContext::ReadStructurePart(std::string_view name) {
  XBytes part = Archive().ReadPart(name);
  CountStructureBytes(part.size());
  return XXmlDocument(std::move(part));
}

void XDocumentContext::CountStructureBytes(size_t count) {
  if (structureBytes_ + count > kMaxStructureBytes) throw XErrXmlSyntax;
  structureBytes_ += count;
}

}  // namespace inkvale
