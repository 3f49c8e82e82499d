// The ZIP container of a package, and the parts in it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/memory_budget.h"
#include "package/file_stream.h"

namespace inkvale {

/// Part names are compared by their PartNameKey: without regard to ASCII case or to
/// percent-escapes, with or without their leading "/". A part is one entry, or is interleaved as
/// the entries "name/[0].piece" to "name/[n].last.piece". Checksums are not verified. An entry
/// whose local header names another part, or whose data overlaps another entry's, is damaged: a
/// package cannot make one copy of its data stand for many parts.
class XZipArchive {
 public:
  /// Reads the directory. A file without one is an archive without parts.
  explicit XZipArchive(XFile file);

  bool HasPart(std::string_view name) const;

  /// Of the whole file.
  int64_t Size() const { return stream_.Size(); }

  /// Throws XErrPartMissing, XErrPartPiecesMissing or the code of the damage that it finds.
  XBytes ReadPart(std::string_view name);

 private:
  struct XZipEntry {
    /// Its PartNameKey.
    std::string name;
    int64_t headerOffset;
    int64_t compressedSize;
    int64_t size;
  };

  /// Where an entry lies in the file, in the order of the file.
  struct XExtent {
    int64_t headerOffset;
    /// The least that its header and data can reach, by the directory.
    int64_t leastEnd;
  };

  /// An entry whose local header has been read and whose sizes are possible.
  struct XEntryData {
    const XZipEntry* entry;
    int64_t offset;
    bool deflated;
  };

  std::optional<int64_t> FindEndRecord();
  void ReadDirectory(int64_t endRecord);
  XZipEntry ReadDirectoryEntry();
  const XZipEntry* FindEntry(std::string_view key) const;
  std::vector<XEntryData> LocatePart(std::string_view name);
  XEntryData LocateEntryData(const XZipEntry& entry);
  void ReadEntryData(const XEntryData& data, std::span<uint8_t> out);
  bool LiesApart(const XZipEntry& entry, int64_t dataEnd) const;

  XFileStream stream_;
  /// Sorted by name.
  std::vector<XZipEntry> entries_;
  /// Sorted by header offset.
  std::vector<XExtent> extents_;
  XMemoryCharge directoryCharge_;
};

}  // namespace inkvale
