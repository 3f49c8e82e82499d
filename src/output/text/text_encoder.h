// From lines of extracted text to the bytes of the text file.
#pragma once

#include <string>
#include <string_view>

#include "output/exports.h"
#include "output/text/text_line.h"

namespace inkvale {

std::string_view ByteOrderMark(XTextEncoding encoding);

/// The text of one page.
class XTextPage {
 public:
  /// Appends the line and CR LF, without control and private-use characters and without repeated
  /// white space. A line that comes to nothing, or to one space, adds nothing.
  void AppendLine(const XTextLine& line);

  std::string ToBuffer(XTextEncoding encoding) const;

 private:
  std::u16string units_;
};

}  // namespace inkvale
