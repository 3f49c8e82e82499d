// The input is an XML part.

#include <cstdlib>
#include <string>

#include "base/error.h"
#include "package/xml.h"

using namespace inkvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CatchError([&] {
    const XXmlDocument document(XBytes(data, data + size));
    // Copying every text shows the sanitizer any that points outside the document.
    std::string texts;
    for (const XXmlNode& element : document.Elements()) {
      texts.append(element.name).append(element.text);
      for (const auto& [name, value] : element.attributes) texts.append(name).append(value);
    }
    if (texts.size() > 2 * size) std::abort();
  });
  return 0;
}
