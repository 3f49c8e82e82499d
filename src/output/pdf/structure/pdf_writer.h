// Writes a PDF from front to back: numbers its objects, spells its values, and ends it with a
// cross-reference table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "output/pdf/structure/pdf_syntax.h"
#include "platform/files.h"

namespace inkvale {

/// Any bytes, written between parentheses.
struct XPdfLiteral {
  std::string_view bytes;
};

/// Written as UTF-16BE in hexadecimal; as the empty text when it is not valid UTF-8.
struct XPdfText {
  std::string_view utf8;
};

/// A page, and the point on it that a reader puts at the top left of its window, with y up.
/// Written as a destination array that keeps the zoom.
struct XPdfView {
  XPdfRef page;
  double left = 0, top = 0;
};

class XPdfWriter {
 public:
  /// Numbers below `firstNewNumber` belong to copied objects. Those that stay unused are free.
  XPdfWriter(XOutputFile& output, size_t firstNewNumber);

  /// Consecutive calls give consecutive numbers.
  XPdfRef NewObject();

  /// Notes that the next byte is the first of an object that brings its own "n 0 obj".
  void MarkObject(XPdfRef object) { offsets_.at(object.number) = Position(); }
  XPdfRef BeginObject(XPdfRef object);
  XPdfRef BeginNewObject() { return BeginObject(NewObject()); }
  void EndObject() { Write("endobj\n"); }

  /// Plain text goes out as it is; numbers, references and the types above, in PDF's syntax.
  template <class... Parts>
  void Write(const Parts&... parts) {
    (Append(parts), ...);
    if (buffer_.size() >= kBufferBytes) Flush();
  }

  /// Writes the cross-reference table and the trailer, and hands everything to the output.
  void Finish(XPdfRef catalog, XPdfRef info);

 private:
  static constexpr size_t kBufferBytes = 64 * 1024;

  size_t Position() const { return flushed_ + buffer_.size(); }
  void Flush();
  void WriteTableEntry(size_t value, std::string_view ending);

  void Append(std::string_view text) { buffer_ += text; }
  void Append(size_t number);
  void Append(double number);
  void Append(XPdfRef object);
  void Append(XPdfLiteral literal);
  void Append(XPdfText text);
  void Append(const XPdfView& view);

  XOutputFile& output_;
  std::string buffer_;
  size_t flushed_ = 0;
  /// By object number; 0 for an object that is not in the file.
  std::vector<size_t> offsets_;
};

}  // namespace inkvale
