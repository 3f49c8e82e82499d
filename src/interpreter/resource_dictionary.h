// Resource dictionaries: the keyed elements that "{StaticResource key}" refers to.
#pragma once

#include <forward_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.h"
#include "package/xml.h"
#include "package/zip_archive.h"

namespace inkvale {

struct XResourceDictionary {
  /// Of two entries with one key, the later.
  std::unordered_map<std::string_view, const XXmlNode*> entries;
  /// What relative references inside the entries start from.
  std::string_view baseUri;
};

/// The dictionaries in force at an element, innermost first.
struct XResourceChain {
  std::shared_ptr<const XResourceDictionary> dictionary;
  const XResourceChain* parent = nullptr;
};

struct XResource {
  const XXmlNode* node;
  std::string_view baseUri;
};

/// Gives none when `text` is not a resource reference, or no dictionary has its key.
std::optional<XResource> ResolveStaticResource(const XResourceChain* chain, std::string_view text);

/// Builds the dictionaries of one page, and keeps the remote parts that they point into.
class XDictionaryLoader {
 public:
  /// Notes in `errors` the codes of remote parts that cannot be read.
  XDictionaryLoader(XZipArchive& archive, XFirstError& errors)
      : archive_(archive), errors_(errors) {}

  /// The dictionary that `element` holds, or names as its Source. Null when it has no keyed entry,
  /// its Source leads in a circle, or names a part that cannot be read. Throws when a remote part
  /// is no ResourceDictionary.
  std::shared_ptr<const XResourceDictionary> ParseResourceDictionary(const XXmlNode& element,
                                                                     std::string_view baseUri,
                                                                     int chainLength = 0);

 private:
  struct XRemoteResourcePart {
    std::string name;
    XXmlDocument markup;
  };

  std::shared_ptr<const XResourceDictionary> LoadRemoteResourceDictionary(const std::string& name,
                                                                          int chainLength);

  XZipArchive& archive_;
  XFirstError& errors_;
  std::forward_list<XRemoteResourcePart> parts_;
  size_t partBytes_ = 0;
  /// By PartNameKey. Null while the part is being loaded, which ends a circle.
  std::unordered_map<std::string, std::shared_ptr<const XResourceDictionary>> remote_;
};

}  // namespace inkvale
