// The input is a whole package: its container, structure, outline and properties are read.

#include "package/core_properties.h"
#include "package/outline.h"
#include "support/files.h"

using namespace inkvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const test::XScratchFolder folder;
  test::WriteFile(folder / "doc.xps", AsText({data, size}));

  XDocumentContext document;
  CatchError([&] { document.Open(folder / "doc.xps"); });
  for (XPage& page : document.Pages()) {
    CatchError([&] { page.LoadHeader(document.Archive()); });
    page.Release();
  }
  CatchError([&] { LoadOutline(document); });
  CatchError([&] { ReadCoreProperties(document); });
  return 0;
}
