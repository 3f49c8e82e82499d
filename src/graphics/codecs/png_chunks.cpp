/*
 * Walks a PNG front to back by narrowing a view over its bytes, copying out only header fields,
 * palette, colour key and resolution. ReadPngChunks takes the signature and IHDR, then visits the
 * chunks up to IEND, so a broken length throws before any pixel is inflated. It advances a view of
 * its own, while the one in XPngInfo stays just after IHDR, ready for a second walk with
 * TakePngChunk.
 */
#include "graphics/codecs/png_chunks.h"

#include <algorithm>
#include <bit>

#include "graphics/codecs/samples.h"

namespace inkvale {
namespace {

/// A chunk's length, type and CRC.
constexpr size_t kChunkFrameBytes = 12;

enum XColorType { kGray = 0, kRgb = 2, kIndexed = 3, kGrayAlpha = 4, kRgbAlpha = 6 };

/// PNG's numbers have 31 bits, so one that is out of range comes back negative.
int32_t ReadInt(XByteView bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
}

/// Removes the chunk at the front of `chunks`, or throws `error` when it does not fit in them.
XPngChunk TakeChunk(XByteView& chunks, XErrorCode error) {
  const int32_t length = ReadInt(chunks);
  // The sign is tested first, because the sum is unsigned: a length of -1 would wrap to 11 and
  // could pass. Callers ensure the four length bytes exist.
  if (length < 0 || length + kChunkFrameBytes > chunks.size()) throw XErrorCode{error};
  const XPngChunk chunk{AsText(chunks.subspan(4, 4)), chunks.subspan(8, length)};
  chunks = chunks.subspan(length + kChunkFrameBytes);
  return chunk;
}

int CountChannels(int colorType) {
  // Types 1 and 5 do not exist in PNG; their 0 becomes a fault in ReadIhdr.
  constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  return colorType <= kRgbAlpha ? kChannels[colorType] : 0;
}

void ReadIhdr(XByteView data, XPngInfo& info) {
  if (data.size() != 13) throw XErrPngHeader;
  const int colorType = data[9];
  info.width = ReadInt(data);
  info.height = ReadInt(data.subspan(4));
  info.depth = data[8];
  info.channels = CountChannels(colorType);
  info.indexed = colorType == kIndexed;
  info.interlaced = data[12] == 1;

  const bool isPacked = info.depth < 8;
  // Each fault has its own code, in this order.
  const bool faults[] = {
      info.width < 1,
      info.height < 1,
      !std::has_single_bit(data[8]) || info.depth > 16,
      colorType == kRgb && isPacked,
      colorType == kIndexed && info.depth == 16,
      colorType == kGrayAlpha && isPacked,
      colorType == kRgbAlpha && isPacked,
      info.channels == 0,
      data[10] != 0,  // compression method
      data[11] != 0,  // filter method
      data[12] > 1,   // interlace method
  };
  // The first fault decides the code: a width of 0 throws member 1, even if the depth, member 3,
  // is bad too.
  int member = 0;
  for (const bool fault : faults) {
    ++member;
    if (fault) throw PngError(XErrPngHeader, member);
  }
}

void ReadPlte(XByteView data, XPngInfo& info) {
  for (size_t i = 0; i < info.palette.size(); ++i) {
    // A trailing part entry is dropped, so 7 bytes give two colours and the rest turn black. Alpha
    // is left alone, which keeps a tRNS chunk that came earlier.
    const bool given = i < data.size() / 3;
    for (size_t k = 0; k < 3; ++k) info.palette[i][k] = given ? data[3 * i + k] : 0;
  }
}

void ReadTrns(XByteView data, XPngInfo& info) {
  if (info.indexed) {
    for (size_t i = 0; i < info.palette.size(); ++i) {
      info.palette[i][3] = i < data.size() ? data[i] : 255;
    }
    return;
  }
  if (data.size() != size_t{2} * info.channels) throw XErrPngTransparency;
  std::array<int, 4>& key = info.colorKey.emplace();
  for (int k = 0; k < info.channels; ++k) {
    // The key is stored in 16 bits whatever the depth. At depth 4 the mask is 15, so the key can
    // equal a stored sample.
    key[k] = GetSample(data.data(), k, 16) & ((1 << info.depth) - 1);
  }
}

void ReadPhys(XByteView data, XPngInfo& info) {
  constexpr uint8_t kUnitMetre = 1;
  if (data.size() != 9) throw XErrPngChunk;
  if (data[8] != kUnitMetre) return;
  const auto dpi = [&](size_t offset) {
    // From pixels per metre to pixels per inch: 3780 * 254 / 10000 is 96.012.
    return static_cast<float>(ReadInt(data.subspan(offset))) * 254 / 10000;
  };
  info.resolution = {dpi(0), dpi(4)};
}

}  // namespace

std::optional<XPngChunk> TakePngChunk(XByteView& chunks) {
  if (chunks.size() <= 8) return std::nullopt;
  const XPngChunk chunk = TakeChunk(chunks, PngError(XErrPngChunk, 4));
  if (chunk.type != "IEND") return chunk;
  // With the view emptied, later calls also give none, even if bytes follow IEND.
  chunks = {};
  return std::nullopt;
}

XPngInfo ReadPngChunks(XByteView bytes) {
  if (bytes.size() < kPngSignature.size() + kChunkFrameBytes ||
      !AsText(bytes).starts_with(kPngSignature)) {
    throw XErrPngChunk;
  }
  XByteView chunks = bytes.subspan(kPngSignature.size());
  const XPngChunk header = TakeChunk(chunks, PngError(XErrPngChunk, 1));
  if (header.type != "IHDR") throw PngError(XErrPngChunk, 2);

  XPngInfo info{.chunks = chunks};
  // ReadPlte sets no alpha, so entries must start opaque.
  info.palette.fill({255, 255, 255, 255});
  ReadIhdr(header.data, info);
  while (const std::optional<XPngChunk> chunk = TakePngChunk(chunks)) {
    if (chunk->type == "PLTE") ReadPlte(chunk->data, info);
    if (chunk->type == "tRNS") ReadTrns(chunk->data, info);
    if (chunk->type == "pHYs") ReadPhys(chunk->data, info);
    if (chunk->type == "IDAT") info.compressedBytes += std::ssize(chunk->data);
  }
  return info;
}

}  // namespace inkvale
