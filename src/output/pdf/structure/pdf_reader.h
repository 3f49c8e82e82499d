// Finds the objects of a PDF that cairo has written, through its cross-reference: a table up to
// cairo 1.16, and from 1.18 a stream, with some of the objects packed into object streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/pdf/structure/pdf_syntax.h"
#include "output/pdf/structure/pdf_writer.h"
#include "platform/files.h"

namespace inkvale {

/// Throws XErrOutputOpen when the file cannot be read or has another form.
class XPdfReader {
 public:
  explicit XPdfReader(const XFile& file);

  XPdfRef Catalog() const { return catalog_; }
  /// May be none.
  XPdfRef Info() const { return info_; }
  /// One more than the highest object number.
  size_t NumberCount() const { return entries_.size(); }

  /// In the order of the file, with the members of each object stream in place of that stream.
  std::span<const XPdfRef> Objects() const { return objects_; }

  /// The text of an object from its value on. It is valid until the next call of any kind.
  std::string_view ReadObject(XPdfRef object, size_t mostBytes = SIZE_MAX);

  /// The same for its first few tokens only, which is cheap for an object of any size.
  std::string_view PeekObject(XPdfRef object) { return ReadObject(object, kPeekBytes); }

  /// The decoded data of a stream object.
  std::string ReadStream(XPdfRef object);

  /// Copies what stands before the first object.
  void CopyHeader(XPdfWriter& writer) { CopyBytes(0, headerSize_, writer); }
  /// Copies an object of any size, as an ordinary one.
  void CopyObject(XPdfRef object, XPdfWriter& writer);

 private:
  /// Enough for a line with one number, such as an object's first, or for the file's last three.
  static constexpr size_t kPeekBytes = 48;

  struct XEntry {
    enum class Home { None, File, ObjectStream, Unpacked };

    Home home = Home::None;
    /// Offsets in the file or in `unpacked_`. While an object is still in its object stream,
    /// `begin` is the number of that stream.
    size_t begin = 0, end = 0;
  };

  size_t FindCrossReference();
  void ReadTable(std::string_view text);
  void ReadCrossReferenceStream(std::string_view text);
  void ReadTrailer(std::string_view dictionary);
  void LocateObjects(size_t crossReferenceOffset);
  void UnpackObjectStreams();
  void UnpackObjectStream(XPdfRef stream, std::vector<XPdfRef>& members);

  XEntry& Entry(XPdfRef object);
  /// The bytes are valid until the next call.
  std::string_view ReadBytes(size_t begin, size_t end);
  void CopyBytes(size_t begin, size_t end, XPdfWriter& writer);

  const XFile& file_;
  size_t fileSize_;
  /// The part of the file last read, which usually holds the next few objects as well.
  std::string window_;
  size_t windowOffset_ = 0;

  /// By object number.
  std::vector<XEntry> entries_;
  std::vector<XPdfRef> objects_;
  /// The members of all object streams: a small dictionary for each page, and no content.
  std::string unpacked_;
  size_t headerSize_ = 0;
  XPdfRef catalog_, info_;
};

}  // namespace inkvale
