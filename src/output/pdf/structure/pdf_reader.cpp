/*
 * Loads the cross-reference into one entry per object number, sorts the objects by their place in
 * the file, and unpacks the object streams into memory. After construction an object is thus
 * either a byte range of the file or of the unpacked text, and reading and copying only choose
 * between the two. File bytes come through a single window that the next read may replace, so text
 * needed across two reads is copied first. A file of an unexpected form is refused through
 * ExpectOfPdf.
 */
#include "output/pdf/structure/pdf_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#define ZLIB_CONST
#include <zlib.h>

#include "base/ascii.h"
#include "base/bytes.h"
#include "base/numbers.h"

namespace inkvale {
namespace {

// The least that is read at once, unless the file ends sooner, and the most that CopyBytes asks
// for at once.
constexpr size_t kWindowBytes = 64 * 1024;

/// Removes "n 0 obj" and gives the object, or gives none when something else stands there.
XPdfRef TakeObjectHeader(std::string_view& text) {
  // Zero stands for a missing number here, as object 0 is never in use. The generation must be 0.
  const long long number = TakeInteger(text).value_or(0);
  if (number <= 0 || !Consume(text, " 0 obj")) return {};
  SkipWhitespace(text);
  return {static_cast<size_t>(number)};
}

// The bytes 01 0A with a width of 2 give 266. A width of 0 takes nothing and gives 0.
size_t TakeBigEndian(std::string_view& bytes, size_t width) {
  ExpectOfPdf(width <= bytes.size());
  size_t value = 0;
  for (const uint8_t byte : AsBytes(bytes.substr(0, width))) value = value << 8 | byte;
  bytes.remove_prefix(width);
  return value;
}

std::string Inflate(std::string_view deflated) {
  // zlib counts its input in a uInt, so a longer stream would be cut short by the cast below.
  ExpectOfPdf(deflated.size() <= std::numeric_limits<uInt>::max());
  z_stream stream{.next_in = AsBytes(deflated).data(),
                  .avail_in = static_cast<uInt>(deflated.size())};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  const XHandle<z_stream, inflateEnd> ender(&stream);

  std::string data;
  for (int status = Z_OK; status != Z_STREAM_END;) {
    uint8_t chunk[16 * 1024];
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    // Data that ends too early makes inflate report Z_BUF_ERROR, which fails here, so the loop
    // cannot run on without progress.
    ExpectOfPdf(status == Z_OK || status == Z_STREAM_END);
    data += AsText({chunk, stream.next_out});
  }
  return data;
}

/// The data of a stream, given the text of its object from the dictionary on.
std::string DecodeStream(std::string_view text, size_t length) {
  // The caller gives the length because it may stand in another object, and reading that can
  // replace the window.
  const std::string_view dictionary = TakePdfValue(text);
  ExpectOfPdf(TakePdfKeyword(text, "stream") && Consume(text, '\n') && length <= text.size());
  text = text.substr(0, length);

  const std::string_view filter = FindPdfEntry(dictionary, "/Filter");
  if (filter.empty()) return std::string(text);
  ExpectOfPdf(filter == "/FlateDecode" && FindPdfEntry(dictionary, "/DecodeParms").empty());
  return Inflate(text);
}

}  // namespace

XPdfReader::XPdfReader(const XFile& file) : file_(file), fileSize_(file.Size()) {
  // This also refuses a file shorter than kPeekBytes, on which the subtraction in
  // FindCrossReference relies.
  ExpectOfPdf(ReadBytes(0, kPeekBytes).starts_with("%PDF-"));
  const size_t offset = FindCrossReference();
  std::string_view text = ReadBytes(offset, fileSize_);
  if (TakePdfKeyword(text, "xref")) {
    ReadTable(text);
  } else {
    ReadCrossReferenceStream(text);
  }
  // The order matters: unpacking reads whole streams, and so needs the ends that are set here.
  LocateObjects(offset);
  UnpackObjectStreams();
}

std::string_view XPdfReader::ReadObject(XPdfRef object, size_t mostBytes) {
  const XEntry& entry = Entry(object);
  // For an object in the file, `mostBytes` includes its header.
  const size_t size = std::min(entry.end - entry.begin, mostBytes);
  if (entry.home == XEntry::Home::Unpacked) {
    return std::string_view(unpacked_).substr(entry.begin, size);
  }
  ExpectOfPdf(entry.home == XEntry::Home::File);
  std::string_view text = ReadBytes(entry.begin, entry.begin + size);
  TakeObjectHeader(text);
  return text;
}

void XPdfReader::CopyObject(XPdfRef object, XPdfWriter& writer) {
  const XEntry& entry = Entry(object);
  if (entry.home == XEntry::Home::File) {
    // The copied bytes already hold the object's header and end, so the writer must not add its
    // own. An unpacked object is a bare value and needs both.
    writer.MarkObject(object);
    CopyBytes(entry.begin, entry.end, writer);
  } else {
    writer.BeginObject(object);
    writer.Write(ReadObject(object), "\n");
    writer.EndObject();
  }
}

// --- The cross-reference

size_t XPdfReader::FindCrossReference() {
  std::string_view tail = ReadBytes(fileSize_ - kPeekBytes, fileSize_);
  const size_t keyword = tail.rfind("startxref");
  ExpectOfPdf(keyword != std::string_view::npos && tail.ends_with("%%EOF\n"));
  tail.remove_prefix(keyword);
  TakePdfToken(tail);
  return TakePdfNumber(tail);
}

void XPdfReader::ReadTable(std::string_view text) {
  // One section from object 0 on is required, so that an entry's position in `entries_` is its
  // object number.
  ExpectOfPdf(TakePdfNumber(text) == 0);
  for (size_t count = TakePdfNumber(text); count > 0; --count) {
    const size_t offset = TakePdfNumber(text);
    const size_t generation = TakePdfNumber(text);
    const std::string_view use = TakePdfToken(text);
    ExpectOfPdf(use == "f" || (use == "n" && generation == 0));
    entries_.push_back({use == "n" ? XEntry::Home::File : XEntry::Home::None, offset});
  }
  ExpectOfPdf(TakePdfKeyword(text, "trailer"));
  ReadTrailer(text);
}

void XPdfReader::ReadCrossReferenceStream(std::string_view text) {
  const XPdfRef stream = TakeObjectHeader(text);
  ExpectOfPdf(FindPdfEntry(text, "/Type") == "/XRef");
  std::string_view widths = FindPdfEntry(text, "/W");
  ExpectOfPdf(TakePdfKeyword(widths, "[") && TakePdfNumber(widths) == 1);
  const size_t placeWidth = TakePdfNumber(widths);
  const size_t lastWidth = TakePdfNumber(widths);

  const std::string data = DecodeStream(text, ReadPdfNumber(FindPdfEntry(text, "/Length")));
  // With /W [1 3 2], the row 01 00 01 F4 00 00 is an object at offset 500. For type 2 the middle
  // field is the number of the object stream instead. A row that is cut short fails.
  for (std::string_view rows = data; !rows.empty();) {
    constexpr XEntry::Home kHomes[] = {XEntry::Home::None, XEntry::Home::File,
                                       XEntry::Home::ObjectStream};
    const size_t type = TakeBigEndian(rows, 1);
    ExpectOfPdf(type < std::size(kHomes));
    entries_.push_back({kHomes[type], TakeBigEndian(rows, placeWidth)});
    // The index within an object stream is of no use: cairo's wraps round after 65,535 pages.
    TakeBigEndian(rows, lastWidth);
  }
  // The stream starts at the very offset where LocateObjects stops reading, so its header check
  // would fail if this entry stayed.
  Entry(stream) = {};
  ReadTrailer(text);
}

void XPdfReader::ReadTrailer(std::string_view dictionary) {
  // Each of these would mean more sections, numbers that do not run from 0, or encrypted data, and
  // the entries allow for none of them.
  for (const std::string_view key : {"/Prev", "/XRefStm", "/Index", "/Encrypt"}) {
    ExpectOfPdf(FindPdfEntry(dictionary, key).empty());
  }
  ExpectOfPdf(ReadPdfNumber(FindPdfEntry(dictionary, "/Size")) == entries_.size());
  catalog_ = ReadPdfRef(FindPdfEntry(dictionary, "/Root"));
  const std::string_view info = FindPdfEntry(dictionary, "/Info");
  if (!info.empty()) info_ = ReadPdfRef(info);
}

/// Puts the objects in the order of the file. Each ends where the next begins, so that no stream
/// has to be looked into.
void XPdfReader::LocateObjects(size_t crossReferenceOffset) {
  std::vector<std::pair<size_t, size_t>> offsetsAndNumbers;
  for (size_t number = 1; number < entries_.size(); ++number) {
    const XEntry& entry = entries_[number];
    if (entry.home == XEntry::Home::File) offsetsAndNumbers.emplace_back(entry.begin, number);
  }
  std::sort(offsetsAndNumbers.begin(), offsetsAndNumbers.end());

  // With objects at 15 and 300 and the cross-reference at 900, the header has 15 bytes, the first
  // object ends at 300 and the second at 900. The last end is provisional until another object
  // follows.
  for (const auto& [offset, number] : offsetsAndNumbers) {
    std::string_view text = ReadBytes(offset, std::min(offset + kPeekBytes, crossReferenceOffset));
    ExpectOfPdf(TakeObjectHeader(text).number == number);
    (objects_.empty() ? headerSize_ : Entry(objects_.back()).end) = offset;
    entries_[number].end = crossReferenceOffset;
    objects_.push_back({number});
  }
}

// --- Object streams

void XPdfReader::UnpackObjectStreams() {
  std::vector<bool> isObjectStream(entries_.size());
  for (const XEntry& entry : entries_) {
    if (entry.home != XEntry::Home::ObjectStream) continue;
    ExpectOfPdf(entry.begin < entries_.size());
    isObjectStream[entry.begin] = true;
  }

  // The list is rebuilt while the old one is walked. Length objects that UnpackObjectStream has
  // forgotten have no home by the time they are reached, and drop out.
  for (const XPdfRef object : std::exchange(objects_, {})) {
    if (isObjectStream[object.number]) {
      UnpackObjectStream(object, objects_);
    } else if (Entry(object).home == XEntry::Home::File) {
      objects_.push_back(object);
    }
  }
  // An entry still waiting here was not listed by the stream that it names.
  for (const XEntry& entry : entries_) ExpectOfPdf(entry.home != XEntry::Home::ObjectStream);
}

/// Appends the stream's members to `members`, and forgets the stream and the object after it that
/// holds its length.
void XPdfReader::UnpackObjectStream(XPdfRef stream, std::vector<XPdfRef>& members) {
  // A copy, since reading the length object may replace the window.
  const std::string text(ReadObject(stream));
  const XPdfRef length = ReadPdfRef(FindPdfEntry(text, "/Length"));
  // If the length came first, it would already be in the new list, with an entry that is about to
  // be cleared.
  ExpectOfPdf(Entry(length).begin > Entry(stream).begin);
  const std::string data = DecodeStream(text, ReadPdfNumber(ReadObject(length)));
  Entry(stream) = Entry(length) = {};

  const size_t first = ReadPdfNumber(FindPdfEntry(text, "/First"));
  ExpectOfPdf(first <= data.size());
  std::string_view index = std::string_view(data).substr(0, first);
  const std::string_view values = std::string_view(data).substr(first);
  // The index holds pairs of number and offset: "7 0 9 25" puts object 7 at the start of the
  // values and object 9 at 25. A member listed twice fails, as its entry is no longer waiting.
  for (size_t count = ReadPdfNumber(FindPdfEntry(text, "/N")); count > 0; --count) {
    const XPdfRef member{TakePdfNumber(index)};
    const size_t offset = TakePdfNumber(index);
    XEntry& entry = Entry(member);
    ExpectOfPdf(entry.home == XEntry::Home::ObjectStream && entry.begin == stream.number &&
                offset < values.size());
    std::string_view rest = values.substr(offset);
    const std::string_view value = TakePdfValue(rest);
    entry = {XEntry::Home::Unpacked, unpacked_.size(), unpacked_.size() + value.size()};
    unpacked_ += value;
    members.push_back(member);
  }
}

std::string XPdfReader::ReadStream(XPdfRef object) {
  // Copied because an indirect /Length takes a second read.
  const std::string text(ReadObject(object));
  const std::string_view length = FindPdfEntry(text, "/Length");
  const size_t bytes =
      length.ends_with('R') ? ReadPdfNumber(ReadObject(ReadPdfRef(length))) : ReadPdfNumber(length);
  return DecodeStream(text, bytes);
}

// --- Entries and bytes

XPdfReader::XEntry& XPdfReader::Entry(XPdfRef object) {
  ExpectOfPdf(object && object.number < entries_.size());
  return entries_[object.number];
}

std::string_view XPdfReader::ReadBytes(size_t begin, size_t end) {
  ExpectOfPdf(begin <= end && end <= fileSize_);
  if (begin < windowOffset_ || end > windowOffset_ + window_.size()) {
    windowOffset_ = begin;
    // A request for 48 bytes at 1,000 in a large file loads up to 66,536, so that nearby objects
    // need no further read. A larger request widens the window to its own size.
    window_.resize(std::min(std::max(end - begin, kWindowBytes), fileSize_ - begin));
    const std::span bytes(reinterpret_cast<uint8_t*>(window_.data()), window_.size());
    ExpectOfPdf(file_.ReadAt(static_cast<int64_t>(begin), bytes) == bytes.size());
  }
  return std::string_view(window_).substr(begin - windowOffset_, end - begin);
}

void XPdfReader::CopyBytes(size_t begin, size_t end, XPdfWriter& writer) {
  // 150,000 bytes go out in pieces of 65,536, 65,536 and 18,928, so memory use does not grow with
  // the object.
  for (; begin < end; begin += kWindowBytes) {
    writer.Write(ReadBytes(begin, std::min(begin + kWindowBytes, end)));
  }
}

}  // namespace inkvale
