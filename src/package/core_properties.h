// The metadata of a package, as the Open Packaging Conventions define it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/document_context.h"

namespace inkvale {

/// A text is empty when its element is absent or blank. Times are as ParseW3cDate gives them.
struct XCoreProperties {
  std::string title, subject, creator, keywords, description, category, identifier, language;
  std::string contentStatus, contentType, version, revision, lastModifiedBy;
  std::string created, modified, lastPrinted;
  std::optional<int64_t> createdTime, modifiedTime, lastPrintedTime;
};

/// Gives none for a package without core properties. Throws when they cannot be read.
std::optional<XCoreProperties> ReadCoreProperties(XDocumentContext& document);

}  // namespace inkvale
