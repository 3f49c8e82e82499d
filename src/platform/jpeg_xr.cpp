#include "platform/jpeg_xr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/limits.h"

// Last, because it defines macros with everyday names.
#include <JXRGlue.h>
#undef min
#undef max

namespace inkvale {
namespace {

// All of this runs in the child, which releases nothing because it is about to end.

using XHeaderBytes = std::array<uint8_t, sizeof(XJpegXrHeader)>;

void Require(bool condition) {
  if (!condition) throw XErrWicDecode;
}

void Check(ERR result) { Require(!Failed(result)); }

PKPixelInfo DescribeFormat(const PKPixelFormatGUID& format) {
  PKPixelInfo info{&format};
  Check(PixelFormatLookup(&info, LOOKUP_FORWARD));
  return info;
}

bool HasAlpha(const PKPixelInfo& format) { return format.grBit & PK_pixfmtHasAlpha; }

/// Makes `converter` yield samples of 8 or 16 bits, and returns their format. Packed, fixed-point
/// and floating-point pixels are left to jxrlib, which also takes them from linear light to sRGB.
PKPixelInfo ChooseFormat(PKFormatConverter& converter, PKImageDecode& decoder,
                         const PKPixelInfo& stored) {
  const PKPixelFormatGUID* format = &GUID_PKPixelFormat24bppRGB;
  if (stored.bdBitDepth == BD_16 ||
      (stored.bdBitDepth == BD_8 && stored.cfColorFormat != CF_RGBE)) {
    format = stored.pGUIDPixFmt;
  } else if (HasAlpha(stored)) {
    format = &GUID_PKPixelFormat32bppRGBA;
  } else if (stored.cfColorFormat == Y_ONLY) {
    format = &GUID_PKPixelFormat8bppGray;
  }
  Check(converter.Initialize(&converter, &decoder, nullptr, *format));
  return DescribeFormat(*format);
}

/// Turns one row of gray, RGB, BGR or CMYK pixels, with or without alpha, into BGRA.
void ConvertRow(const PKPixelInfo& format, const uint8_t* pixel, std::span<uint8_t> row) {
  const bool wide = format.bdBitDepth == BD_16;
  const auto sample = [&](size_t channel) -> uint8_t {
    if (!wide) return pixel[channel];
    uint16_t value = 0;
    std::memcpy(&value, pixel + 2 * channel, 2);
    return value >> 8;
  };
  const size_t colors = format.cChannel - (HasAlpha(format) ? 1 : 0);
  Require(colors == 1 || colors == 3 || colors == 4);

  for (size_t i = 0; i < row.size(); i += 4, pixel += format.cbitUnit / 8) {
    for (size_t k = 0; k < 3; ++k) {
      const uint8_t value = sample(colors == 1 ? 0 : (format.grBit & PK_pixfmtBGR) ? k : 2 - k);
      row[i + k] = colors == 4 ? 255 - std::min(255, value + sample(3)) : value;
    }
    row[i + 3] = HasAlpha(format) ? sample(colors) : 255;
  }
}

void Decode(XByteView bytes, XFile& answer) {
  WMPStream* stream = nullptr;
  PKImageDecode* decoder = nullptr;
  PKFormatConverter* converter = nullptr;
  Check(CreateWS_Memory(&stream, const_cast<uint8_t*>(bytes.data()), bytes.size()));
  Check(PKImageDecode_Create_WMP(&decoder));
  Check(PKCodecFactory_CreateFormatConverter(&converter));
  Check(decoder->Initialize(decoder, stream));

  const PKPixelInfo stored = DescribeFormat(decoder->guidPixFormat);
  constexpr U8 kImageAndAlpha = 2;
  decoder->WMP.wmiSCP.uAlphaMode = HasAlpha(stored) ? kImageAndAlpha : 0;
  // Rows are taken as they are stored, as from a JPEG file.
  decoder->WMP.wmiI.oOrientation = O_NONE;
  const PKPixelInfo format = ChooseFormat(*converter, *decoder, stored);

  XJpegXrHeader header{.premultiplied = (stored.grBit & PK_pixfmtPreMul) != 0};
  Check(decoder->GetSize(decoder, &header.width, &header.height));
  Check(decoder->GetResolution(decoder, &header.xResolution, &header.yResolution));
  Require(header.width > 0 && header.height > 0);
  Require(answer.Write(std::bit_cast<XHeaderBytes>(header)));

  // The converter works in place, so a row has room for the larger of its two formats.
  const int64_t stride = int64_t{header.width} * std::max(stored.cbitUnit, format.cbitUnit) / 8;
  Require(stride <= kMaxJpegXrProcessBytes / header.height);
  XBytes pixels(stride * header.height);
  const PKRect all{0, 0, header.width, header.height};
  Check(converter->Copy(converter, &all, pixels.data(), static_cast<U32>(stride)));

  XBytes row(size_t{4} * header.width);
  for (int y = 0; y < header.height; ++y) {
    ConvertRow(format, &pixels[y * stride], row);
    Require(answer.Write(row));
  }
}

}  // namespace

XJpegXrReader::XJpegXrReader(XByteView bytes)
    : child_({std::chrono::seconds(kMaxJpegXrSeconds), kMaxJpegXrProcessBytes,
              std::chrono::seconds(kMaxJpegXrWallSeconds)},
             [bytes](XFile& answer) { Decode(bytes, answer); }) {}

std::optional<XJpegXrHeader> XJpegXrReader::ReadHeader() {
  XHeaderBytes header;
  if (!child_.Read(header)) return std::nullopt;
  return std::bit_cast<XJpegXrHeader>(header);
}

}  // namespace inkvale
