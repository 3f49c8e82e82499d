// A test package, opened.
#pragma once

#include "package/document_context.h"
#include "support/files.h"
#include "support/package_builder.h"

namespace inkvale::test {

struct XOpenDocument : XDocumentContext {
  explicit XOpenDocument(const XParts& parts, const XZipOptions& options = {}) {
    // The folder is deleted when this constructor returns, so the document can't be opened again
    // by its path later.
    const XScratchFolder folder;
    WriteFile(folder / "doc.xps", MakeZip(parts, options));
    result = CatchError([&] { Open(folder / "doc.xps"); });
  }

  explicit XOpenDocument(const XTestPackage& package) : XOpenDocument(package.Parts()) {}

  // Empty when Open raised no error, otherwise the code it raised.
  std::optional<XErrorCode> result;
};

}  // namespace inkvale::test
