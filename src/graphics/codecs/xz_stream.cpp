#include "graphics/codecs/xz_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace inkvale {
namespace {

constexpr uint8_t kHeaderMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0};
constexpr uint8_t kFooterMagic[] = {'Y', 'Z'};

constexpr uint64_t kDeltaFilter = 0x03;
constexpr uint64_t kLzma2Filter = 0x21;

/// A block header's flags: the number of filters less one, and which sizes follow.
constexpr uint8_t kFilterCountMask = 0x03;
constexpr uint8_t kReservedBlockFlags = 0x3C;
constexpr uint8_t kHasCompressedSize = 0x40;
constexpr uint8_t kHasUncompressedSize = 0x80;

/// LZMA2 chunks: 0 ends the data, 1 and 2 begin a stored chunk, 0x80 and above a packed one, which
/// carries new properties from 0xC0.
constexpr uint8_t kEndOfData = 0x00;
constexpr uint8_t kLastStoredChunk = 0x02;
constexpr uint8_t kFirstPackedChunk = 0x80;
constexpr uint8_t kFirstChunkWithProperties = 0xC0;

/// The largest dictionary code: 4 GiB less one byte.
constexpr uint8_t kLargestDictionaryCode = 40;

/// Bytes of the integrity check that follows each block, by the check's ID.
constexpr uint64_t CheckBytes(uint8_t id) { return id == 0 ? 0 : 4u << ((id - 1) / 3); }

/// The LZMA2 dictionary that a property byte names: 2 or 3 times a power of two, from 4 KiB.
constexpr uint64_t DictionaryBytes(uint8_t code) {
  if (code == kLargestDictionaryCode) return 0xFFFFFFFF;
  return uint64_t{2u | (code & 1u)} << (code / 2 + 11);
}

uint32_t Crc32(XByteView bytes) { return crc32_z(0, bytes.data(), bytes.size()); }

/// Reads forward through the stream. A read past its end or a malformed number fails the reader,
/// which from then on gives zeros and stays where it is.
struct XReader {
  XByteView bytes;
  size_t position = 0;
  bool failed = false;

  XByteView Take(uint64_t count) {
    if (failed || count > bytes.size() - position) {
      failed = true;
      return {};
    }
    position += count;
    return bytes.subspan(position - count, count);
  }

  uint8_t Byte() {
    const XByteView byte = Take(1);
    return byte.empty() ? 0 : byte[0];
  }

  /// An unsigned integer of `size` bytes, most significant first unless `littleEndian`.
  uint32_t Integer(int size, bool littleEndian) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      const uint32_t byte = Byte();
      value = littleEndian ? value | byte << 8 * i : value << 8 | byte;
    }
    return value;
  }

  /// Seven bits a byte, least significant first, in at most nine bytes and with no zero byte last.
  uint64_t Number() {
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
      const uint8_t byte = Byte();
      value |= uint64_t{byte & 0x7Fu} << 7 * i;
      if ((byte & 0x80) != 0) continue;
      if (byte == 0 && i > 0) failed = true;
      return value;
    }
    failed = true;
    return 0;
  }

  /// Zeros up to the next multiple of four bytes from the start of the stream.
  void SkipPadding() {
    while (!failed && position % 4 != 0) {
      if (Byte() != 0) failed = true;
    }
  }

  /// Whether the little-endian CRC32 that comes next is that of the bytes since `start`.
  bool HasCrc32From(size_t start) {
    const uint32_t crc = Crc32(bytes.subspan(start, position - start));
    return Integer(4, /*littleEndian=*/true) == crc && !failed;
  }
};

/// What the index must say of a block.
struct XBlockSizes {
  uint64_t unpadded, uncompressed;
};

/// Walks an LZMA2 filter's chunks to their end, as its decoder does; gives the bytes they unpack
/// to.
uint64_t SkipLzma2Chunks(XReader& reader) {
  uint64_t unpacked = 0;
  for (uint8_t control; (control = reader.Byte()) != kEndOfData && !reader.failed;) {
    if (control <= kLastStoredChunk) {
      const uint32_t size = reader.Integer(2, /*littleEndian=*/false) + 1;
      unpacked += size;
      reader.Take(size);
    } else if (control >= kFirstPackedChunk) {
      unpacked += ((control & 0x1Fu) << 16 | reader.Integer(2, /*littleEndian=*/false)) + 1;
      const uint32_t packed = reader.Integer(2, /*littleEndian=*/false) + 1;
      if (control >= kFirstChunkWithProperties) reader.Byte();
      reader.Take(packed);
    } else {
      reader.failed = true;
    }
  }
  return unpacked;
}

/// Reads the block at the reader, whose first byte is not 0; gives its dictionary.
uint64_t ReadBlock(XReader& reader, uint64_t checkBytes, std::vector<XBlockSizes>& blocks) {
  const size_t start = reader.position;
  const uint64_t headerBytes = (uint64_t{reader.Byte()} + 1) * 4;
  const uint8_t flags = reader.Byte();
  if ((flags & kReservedBlockFlags) != 0) reader.failed = true;
  const uint64_t compressed = (flags & kHasCompressedSize) ? reader.Number() : 0;
  const uint64_t uncompressed = (flags & kHasUncompressedSize) ? reader.Number() : 0;

  uint64_t dictionary = 0;
  const int filters = (flags & kFilterCountMask) + 1;
  for (int i = 0; i < filters && !reader.failed; ++i) {
    const uint64_t id = reader.Number();
    const bool last = i == filters - 1;
    if (reader.Number() != 1) reader.failed = true;  // Both filters have one property byte.
    const uint8_t property = reader.Byte();
    if (last && id == kLzma2Filter && property <= kLargestDictionaryCode) {
      dictionary = DictionaryBytes(property);
    } else if (last || id != kDeltaFilter) {
      reader.failed = true;
    }
  }
  if (reader.position - start > headerBytes - 4) reader.failed = true;
  while (!reader.failed && reader.position - start < headerBytes - 4) {
    if (reader.Byte() != 0) reader.failed = true;
  }
  if (!reader.HasCrc32From(start)) reader.failed = true;

  const size_t dataStart = reader.position;
  const uint64_t unpacked = SkipLzma2Chunks(reader);
  const uint64_t packed = reader.position - dataStart;
  if ((flags & kHasCompressedSize) && compressed != packed) reader.failed = true;
  if ((flags & kHasUncompressedSize) && uncompressed != unpacked) reader.failed = true;
  reader.SkipPadding();
  reader.Take(checkBytes);
  blocks.push_back({headerBytes + packed + checkBytes, unpacked});
  return dictionary;
}

/// Reads the index at the reader, which must list `blocks`; gives its size in bytes.
uint64_t ReadIndex(XReader& reader, const std::vector<XBlockSizes>& blocks) {
  const size_t start = reader.position;
  reader.Byte();  // The indicator, 0, that sets an index apart from a block.
  if (reader.Number() != blocks.size()) reader.failed = true;
  for (const XBlockSizes& block : blocks) {
    if (reader.failed) break;
    if (reader.Number() != block.unpadded || reader.Number() != block.uncompressed) {
      reader.failed = true;
    }
  }
  reader.SkipPadding();
  if (!reader.HasCrc32From(start)) reader.failed = true;
  return reader.position - start;
}

}  // namespace

std::optional<uint64_t> XzDictionaryBytes(XByteView bytes) {
  XReader reader{bytes};
  if (!std::ranges::equal(reader.Take(sizeof kHeaderMagic), kHeaderMagic)) return std::nullopt;
  const XByteView flags = reader.Take(2);
  if (reader.failed || flags[0] != 0 || flags[1] > 0x0F || !reader.HasCrc32From(6)) {
    return std::nullopt;
  }

  uint64_t dictionary = 0;
  std::vector<XBlockSizes> blocks;
  while (!reader.failed && reader.position < bytes.size() && bytes[reader.position] != 0) {
    dictionary = std::max(dictionary, ReadBlock(reader, CheckBytes(flags[1]), blocks));
  }
  const uint64_t indexBytes = ReadIndex(reader, blocks);

  const uint32_t footerCrc = reader.Integer(4, /*littleEndian=*/true);
  const size_t covered = reader.position;  // The backward size and the flags.
  const uint64_t backwardBytes = (uint64_t{reader.Integer(4, /*littleEndian=*/true)} + 1) * 4;
  const bool sameFlags = std::ranges::equal(reader.Take(2), flags);
  const bool footerMagic = std::ranges::equal(reader.Take(sizeof kFooterMagic), kFooterMagic);
  if (reader.failed || !sameFlags || !footerMagic || backwardBytes != indexBytes ||
      reader.position != bytes.size() || Crc32(bytes.subspan(covered, 6)) != footerCrc) {
    return std::nullopt;
  }
  return dictionary;
}

}  // namespace inkvale
