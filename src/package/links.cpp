#include "package/links.h"

#include "base/ascii.h"
#include "package/uri.h"

namespace inkvale {

XDestination MakeLinkDestination(const XDocumentContext& document, std::string_view baseUri,
                                 std::string_view uri) {
  if (IsAbsoluteUri(uri)) return XURIDestination{std::string(uri)};

  const std::string resolved = ResolveUri(baseUri, uri);
  std::string_view fragment = resolved;
  TakeField(fragment, '#');
  XNamedDestination destination{{}, std::string(fragment)};
  if (const XLinkTarget* target = document.FindLinkTarget(fragment)) {
    destination.pageIndex = target->pageIndex;
    destination.bounds = target->bounds;
  }
  return destination;
}

}  // namespace inkvale
