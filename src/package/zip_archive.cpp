/*
 * Finds the end record near the end of the file, reads the whole central directory once, and keeps
 * it as two arrays: one sorted by name for lookups, one by header offset for overlap checks.
 * Reading a part turns its name into a key, finds the entry or its pieces, and checks every local
 * header against the directory before the output is allocated. Then each piece is copied or
 * inflated into its share of one buffer. All steps share the position of one stream, so a step
 * that starts elsewhere must seek first. Damage is thrown as an error code.
 */
#include "package/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/error.h"
#include "base/limits.h"
#include "package/uri.h"

namespace inkvale {
namespace {

// Each is "PK" and two bytes that tell the record, read as a little-endian number: 0x04034B50 is
// 50 4B 03 04 in the file.
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// The fixed part of each record, its signature included, without the name, extra field and comment
// that may follow.
constexpr int64_t kDirectoryEntrySize = 46;
constexpr int64_t kLocalHeaderSize = 30;
constexpr int64_t kZip64LocatorSize = 20;
/// No package is this small.
constexpr int64_t kSmallestArchive = 512;
/// The end record may be followed by a comment of up to 65535 bytes.
constexpr int64_t kEndRecordWindow = 0xFFFF + 512;

constexpr uint32_t kZip64ExtraField = 1;
/// Values that send the reader on to the zip64 records.
constexpr uint32_t kZip64Count = 0xFFFF;
constexpr uint32_t kZip64Value = 0xFFFFFFFF;

constexpr uint32_t kStored = 0;
constexpr uint32_t kDeflated = 8;

// Leaves the stream just behind the four bytes of the signature, which the callers' Skip counts
// rely on.
void ExpectSignature(XFileStream& stream, uint32_t expected, const char* record, XErrorCode error) {
  const uint32_t signature = stream.ReadUInt32LE();
  if (signature == expected) return;
  PrintDiagnostic("wrong zip %s signature (0x%x)", record, signature);
  throw XErrorCode{error};
}

// The result is 64 bits wide but never above INT_MAX, so callers can add a few such values, or
// multiply one by a record size, without overflow.
int64_t RequireInt(uint64_t value) {
  if (value > INT_MAX) throw XErrZip64Value;
  return static_cast<int64_t>(value);
}

struct XDirectoryPlace {
  int64_t count;
  int64_t offset;
};

// The locator ends where the end record begins: with an end record at 1000 it is read at 980. It
// holds the offset of the zip64 end record, which gives the count and offset in full width.
XDirectoryPlace ReadZip64EndRecord(XFileStream& stream, int64_t endRecord) {
  stream.Seek(endRecord - kZip64LocatorSize);
  if (stream.ReadUInt32LE() != kZip64LocatorSignature) throw XErrZip64Locator;
  stream.Skip(4);  // disk
  stream.Seek(RequireInt(stream.ReadUInt64LE()));
  if (stream.ReadUInt32LE() != kZip64EndRecordSignature) throw XErrZip64EndSignature;
  stream.Skip(20);  // record size, versions, disks
  const int64_t count = RequireInt(stream.ReadUInt64LE());
  stream.Skip(16);  // entries on all disks, directory size
  return {count, RequireInt(stream.ReadUInt64LE())};
}

// zlib leaves its message null for some failures, and a null must not reach %s.
[[noreturn]] void FailInflate(const char* call, const char* reason, XErrorCode error) {
  PrintDiagnostic("zlib %s error: %s", call, reason ? reason : "(null)");
  throw XErrorCode{error};
}

/// Data that ends before `out` is full is accepted.
void Inflate(std::span<uint8_t> in, std::span<uint8_t> out) {
  uint8_t nowhere = 0;  // zlib refuses a null output, even of no bytes
  // Input and output are both complete, so a single call with Z_FINISH does all the work. Data
  // that would overrun `out` does not reach Z_STREAM_END and is thrown as an error.
  z_stream inflater{.next_in = in.data(),
                    .avail_in = static_cast<uInt>(in.size()),
                    .next_out = out.empty() ? &nowhere : out.data(),
                    .avail_out = static_cast<uInt>(out.size())};
  // Negative window bits select raw deflate data, without the zlib header and trailer, which is
  // how ZIP stores it.
  if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
    FailInflate("inflateInit2", inflater.msg, XErrInflateInit);
  }
  const int result = inflate(&inflater, Z_FINISH);
  // The inflater is released before either result is looked at, so that a throw does not leak its
  // state.
  const int released = inflateEnd(&inflater);
  if (result != Z_STREAM_END) FailInflate("inflate", inflater.msg, XErrInflate);
  if (released != Z_OK) FailInflate("inflateEnd", inflater.msg, XErrInflateEnd);
}

}  // namespace

XZipArchive::XZipArchive(XFile file) : stream_(std::move(file)) {
  if (const std::optional<int64_t> endRecord = FindEndRecord()) ReadDirectory(*endRecord);
}

// Takes the last signature in the window, so one inside earlier data does not count. In a file of
// 100000 bytes the window starts at 33953, and a match at 66025 within it is the end record at
// 99978.
std::optional<int64_t> XZipArchive::FindEndRecord() {
  if (stream_.Size() <= kSmallestArchive) return std::nullopt;
  XBytes tail(std::min(stream_.Size(), kEndRecordWindow));
  const int64_t tailStart = stream_.Size() - std::ssize(tail);
  stream_.Seek(tailStart);
  stream_.ReadBytes(tail);
  const size_t found = AsText(tail).rfind("PK\5\6");
  if (found == std::string_view::npos) return std::nullopt;
  return tailStart + static_cast<int64_t>(found);
}

void XZipArchive::ReadDirectory(int64_t endRecord) {
  stream_.Seek(endRecord);
  ExpectSignature(stream_, kEndRecordSignature, "end of central directory", XErrZipEndSignature);
  XDirectoryPlace directory{};
  stream_.Skip(6);  // disks, entries on this disk
  directory.count = stream_.ReadUInt16LE();
  stream_.Skip(4);  // directory size
  directory.offset = stream_.ReadUInt32LE();
  // One field at its limit is enough to take both values from the zip64 record.
  if (directory.count == kZip64Count || directory.offset == kZip64Value) {
    directory = ReadZip64EndRecord(stream_, endRecord);
  }
  // Bounds the count by what the file could hold, before memory is reserved for it: a file of 4600
  // bytes has room for at most 100 entries.
  if (directory.count * kDirectoryEntrySize > stream_.Size()) throw XErrZip64Value;

  // The names are charged as they are read; each is at most 64 KiB, and the file holds them.
  directoryCharge_.Grow(directory.count * int64_t{sizeof(XZipEntry) + sizeof(XExtent)});
  entries_.reserve(directory.count);
  extents_.reserve(directory.count);
  stream_.Seek(directory.offset);
  for (int64_t i = 0; i < directory.count; ++i) {
    const XZipEntry& entry = entries_.emplace_back(ReadDirectoryEntry());
    directoryCharge_.Grow(std::ssize(entry.name));
    // A stored entry's data is its size and a deflated one's its compressed size.
    extents_.push_back({entry.headerOffset, entry.headerOffset + kLocalHeaderSize +
                                                std::ssize(entry.name) +
                                                std::min(entry.size, entry.compressedSize)});
  }
  // A stable sort keeps entries of equal name in directory order, so FindEntry returns the first
  // of them. Nothing changes the array afterwards, which keeps the pointers in XEntryData valid.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const XZipEntry& a, const XZipEntry& b) { return a.name < b.name; });
  std::ranges::sort(extents_, {}, &XExtent::headerOffset);
}

// Expects the stream at the start of an entry and leaves it at the start of the next, so the
// caller can loop without seeking.
XZipArchive::XZipEntry XZipArchive::ReadDirectoryEntry() {
  ExpectSignature(stream_, kDirectoryEntrySignature, "central directory", XErrZipCentralDirectory);
  stream_.Skip(16);  // versions, flags, method, time, date, checksum
  uint64_t compressedSize = stream_.ReadUInt32LE();
  uint64_t size = stream_.ReadUInt32LE();
  XBytes name(stream_.ReadUInt16LE());
  const int64_t extraLength = stream_.ReadUInt16LE();
  const int64_t commentLength = stream_.ReadUInt16LE();
  stream_.Skip(8);  // disk, attributes
  uint64_t headerOffset = stream_.ReadUInt32LE();
  stream_.ReadBytes(name);

  // Each extra field is a type and a length of two bytes each, then its data. Seeking to every
  // field makes it irrelevant how much of the last one was read, and a remainder under four bytes
  // is ignored.
  const int64_t extraEnd = stream_.Position() + extraLength;
  for (int64_t field = stream_.Position(); field + 4 <= extraEnd;) {
    stream_.Seek(field);
    const uint32_t type = stream_.ReadUInt16LE();
    field += 4 + stream_.ReadUInt16LE();
    if (type != kZip64ExtraField) continue;
    // The zip64 field holds just the values that are at their limit in the fixed part, in this
    // order, which puts the size before the compressed size. Reading eight bytes for another value
    // would shift those that follow.
    for (uint64_t* value : {&size, &compressedSize, &headerOffset}) {
      if (*value == kZip64Value) *value = stream_.ReadUInt64LE();
    }
  }
  stream_.Seek(extraEnd + commentLength);
  return {PartNameKey(AsText(name)), RequireInt(headerOffset), RequireInt(compressedSize),
          RequireInt(size)};
}

// A binary search that relies on the order by name. `key` must already be a PartNameKey; null
// means there is no such entry.
const XZipArchive::XZipEntry* XZipArchive::FindEntry(std::string_view key) const {
  const auto found = std::partition_point(entries_.begin(), entries_.end(),
                                          [&](const XZipEntry& entry) { return entry.name < key; });
  return found != entries_.end() && found->name == key ? &*found : nullptr;
}

// Looks for the first piece alone, so a part that lacks later pieces is reported here and fails in
// ReadPart.
bool XZipArchive::HasPart(std::string_view name) const {
  const std::string entryName = PartNameKey(name);
  return FindEntry(entryName) || FindEntry(entryName + "/[0].piece") ||
         FindEntry(entryName + "/[0].last.piece");
}

XBytes XZipArchive::ReadPart(std::string_view name) {
  const std::vector<XEntryData> pieces = LocatePart(name);
  int64_t size = 0;
  for (const XEntryData& piece : pieces) size += piece.entry->size;
  // LocateEntryData limits the stored size of each piece; this limits the sum of the sizes after
  // inflating.
  if (size > kMaxPartBytes) throw XErrZip64Value;

  // What is held while the part is read; whoever keeps the part charges it again.
  int64_t largestPiece = 0;
  // ReadEntryData holds one compressed piece at a time, so only the largest counts. Deflated
  // pieces of 300 and 200 bytes that inflate to 1000 and 700 are charged as 1700 + 300.
  for (const XEntryData& piece : pieces) {
    if (piece.deflated) largestPiece = std::max(largestPiece, piece.entry->compressedSize);
  }
  const XMemoryCharge charge(size + largestPiece);
  XBytes part(size);
  std::span<uint8_t> rest(part);
  for (const XEntryData& piece : pieces) {
    ReadEntryData(piece, rest.first(piece.entry->size));
    rest = rest.subspan(piece.entry->size);
  }
  return part;
}

// A whole entry takes precedence over pieces. Pieces are numbered from 0 without gaps, and the
// number found so far is the next number to look for.
std::vector<XZipArchive::XEntryData> XZipArchive::LocatePart(std::string_view name) {
  const std::string entryName = PartNameKey(name);
  if (const XZipEntry* whole = FindEntry(entryName)) return {LocateEntryData(*whole)};

  std::vector<XEntryData> pieces;
  for (;;) {
    const std::string stem = entryName + "/[" + std::to_string(pieces.size()) + "]";
    if (const XZipEntry* piece = FindEntry(stem + ".piece")) {
      pieces.push_back(LocateEntryData(*piece));
    } else if (const XZipEntry* last = FindEntry(stem + ".last.piece")) {
      pieces.push_back(LocateEntryData(*last));
      return pieces;
    } else if (pieces.empty()) {
      PrintDiagnostic("cannot find part '%s'", std::string(name).c_str());
      throw XErrPartMissing;
    } else {
      PrintDiagnostic("cannot find all pieces for part '%s'", std::string(name).c_str());
      throw XErrPartPiecesMissing;
    }
  }
}

// The data's offset depends on the name and extra lengths in the local header, so that must be
// read; the sizes come from the directory.
XZipArchive::XEntryData XZipArchive::LocateEntryData(const XZipEntry& entry) {
  stream_.Seek(entry.headerOffset);
  ExpectSignature(stream_, kLocalHeaderSignature, "local file", XErrZipLocalSignature);
  stream_.Skip(4);  // version, flags
  const uint32_t method = stream_.ReadUInt16LE();
  stream_.Skip(16);  // time, date, checksum, and sizes that a streaming writer leaves at 0
  const int64_t nameLength = stream_.ReadUInt16LE();
  const int64_t extraLength = stream_.ReadUInt16LE();
  if (method != kStored && method != kDeflated) throw XErrZipMethod;
  XBytes name(nameLength);
  stream_.ReadBytes(name);
  if (PartNameKey(AsText(name)) != entry.name) throw XErrZip64Value;

  const XEntryData data{&entry, stream_.Position() + extraLength, method == kDeflated};
  const int64_t storedSize = data.deflated ? entry.compressedSize : entry.size;
  // These checks precede any allocation for the data. A stored entry may not claim more than its
  // compressed size, nor a deflated one more than kMaxDeflateRatio times it, so a compressed size
  // of 0 allows only an empty entry.
  if (data.offset + storedSize > stream_.Size() || storedSize > kMaxPartBytes ||
      entry.size > entry.compressedSize * (data.deflated ? kMaxDeflateRatio : 1) ||
      !LiesApart(entry, data.offset + storedSize)) {
    throw XErrZip64Value;
  }
  return data;
}

/// Whether the entry's header and data, which end at `dataEnd`, stop before the next entry's header
/// and start after the data of the one before. Entries of one header are one entry named twice.
bool XZipArchive::LiesApart(const XZipEntry& entry, int64_t dataEnd) const {
  // The range from `first` to `next` holds the extents that share this header. The neighbour
  // before is judged by its least end: a header at 100, a name of 10 and data of 200 bytes reach
  // 340, so an entry at 339 is refused and one at 340 accepted.
  const auto first =
      std::ranges::lower_bound(extents_, entry.headerOffset, {}, &XExtent::headerOffset);
  const auto next =
      std::ranges::upper_bound(extents_, entry.headerOffset, {}, &XExtent::headerOffset);
  return (next == extents_.end() || dataEnd <= next->headerOffset) &&
         (first == extents_.begin() || std::prev(first)->leastEnd <= entry.headerOffset);
}

// `out` must have exactly the entry's size. Stored data is read straight into it; deflated data
// passes through a buffer that is freed on return.
void XZipArchive::ReadEntryData(const XEntryData& data, std::span<uint8_t> out) {
  XBytes compressed(data.deflated ? data.entry->compressedSize : 0);
  const std::span<uint8_t> stored = data.deflated ? compressed : out;
  stream_.Seek(data.offset);
  if (stream_.ReadBytes(stored) != stored.size()) throw XErrZip64Value;
  if (data.deflated) Inflate(compressed, out);
}

}  // namespace inkvale
