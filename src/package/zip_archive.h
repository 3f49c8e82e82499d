// The ZIP container of a package, and the parts in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "package/file_stream.h"

namespace inkvale {

/// Part names are compared by their PartNameKey: without regard to ASCII case or to
/// percent-escapes, with or without their leading "/". A part is one entry, or is interleaved as
/// the entries "name/[0].piece" to "name/[n].last.piece". Checksums are not verified.
class XZipArchive {
 public:
  /// Reads the directory. A file without one is an archive without parts.
  explicit XZipArchive(XFile file);

  bool HasPart(std::string_view name) const;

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

  XFileStream stream_;
  /// Sorted by name.
  std::vector<XZipEntry> entries_;
};

}  // namespace inkvale
