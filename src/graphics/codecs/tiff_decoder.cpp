#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/limits.h"
#include "base/memory_budget.h"
#include "graphics/codecs/codec_costs.h"
#include "graphics/codecs/decoders.h"
#include "graphics/codecs/pixmap_reducer.h"
#include "graphics/codecs/samples.h"
#include "graphics/codecs/tiff_handle.h"
#include "graphics/codecs/xz_stream.h"

namespace inkvale {
namespace {

/// Bytes in memory, as a file for libtiff.
struct XMemoryFile {
  XByteView bytes;
  uint64_t position = 0;

  static XMemoryFile& Of(thandle_t client) { return *static_cast<XMemoryFile*>(client); }

  static tmsize_t Read(thandle_t client, void* out, tmsize_t count) {
    XMemoryFile& file = Of(client);
    if (static_cast<uint64_t>(count) > file.bytes.size() - file.position) return 0;
    std::copy_n(file.bytes.data() + file.position, count, static_cast<uint8_t*>(out));
    file.position += count;
    return count;
  }

  static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }

  static toff_t Seek(thandle_t client, toff_t offset, int whence) {
    XMemoryFile& file = Of(client);
    if (whence == SEEK_CUR) offset += file.position;
    if (whence == SEEK_END) offset += file.bytes.size();
    if (offset > file.bytes.size()) return static_cast<toff_t>(-1);
    return file.position = offset;
  }

  static toff_t Size(thandle_t client) { return Of(client).bytes.size(); }

  /// Spares libtiff a copy of each strip; it does not write to a mapped file.
  static int Map(thandle_t client, void** base, toff_t* size) {
    *base = const_cast<uint8_t*>(Of(client).bytes.data());
    *size = Size(client);
    return 1;
  }

  XTiffClient AsClient() { return {this, Read, Write, Seek, Size, Map}; }
};

/// A tag's value, or 0.
template <class Value>
Value GetTag(TIFF* tiff, uint32_t tag) {
  Value value{};
  TIFFGetField(tiff, tag, &value);
  return value;
}

/// The schemes whose libraries allocate within what libtiff bounds: the strip or tile that it
/// hands them, zstd's window (128 MiB at most, by its own default), libwebp's image (which must
/// be the size of the strip) and, once HasBoundedDictionaries holds, liblzma's dictionary. Not
/// JBIG, whose library ends the process when an allocation fails, nor LERC, whose blobs claim
/// their own sizes.
bool HasBoundedCompression(TIFF* tiff) {
  constexpr uint16_t kSchemes[] = {
      COMPRESSION_NONE,    COMPRESSION_CCITTRLE,      COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4,
      COMPRESSION_LZW,     COMPRESSION_OJPEG,         COMPRESSION_JPEG,      COMPRESSION_PACKBITS,
      COMPRESSION_DEFLATE, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_ZSTD,      COMPRESSION_WEBP,
      COMPRESSION_LZMA};
  return std::count(std::begin(kSchemes), std::end(kSchemes),
                    GetTag<uint16_t>(tiff, TIFFTAG_COMPRESSION)) > 0;
}

/// Whether each strip or tile is one .xz stream whose dictionaries stay within the bound, read as
/// libtiff hands it to liblzma: from the file in place, or with the order of its bits reversed.
/// liblzma reserves whatever dictionary a stream claims, up to 4 GiB, and libtiff sets it no limit.
bool HasBoundedDictionaries(TIFF* tiff, XByteView file) {
  const bool reversed = GetTag<uint16_t>(tiff, TIFFTAG_FILLORDER) == FILLORDER_LSB2MSB;
  const uint32_t pieces = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  XBytes copy;
  for (uint32_t i = 0; i < pieces; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tiff, i);
    const uint64_t count = TIFFGetStrileByteCount(tiff, i);
    if (offset > file.size() || count > file.size() - offset) return false;
    XByteView stream = file.subspan(offset, count);
    if (reversed) {
      copy.assign(stream.begin(), stream.end());
      TIFFReverseBits(copy.data(), static_cast<tmsize_t>(copy.size()));
      stream = copy;
    }
    const std::optional<uint64_t> dictionary = XzDictionaryBytes(stream);
    if (!dictionary || *dictionary > static_cast<uint64_t>(kMaxXzDictionaryBytes)) return false;
  }
  return true;
}

/// The unpacked bytes of one strip or tile, which libtiff holds whole.
uint64_t PieceBytes(TIFF* tiff) {
  return TIFFIsTiled(tiff) ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
}

/// Whether reading all strips or tiles is a job in proportion to the image that they make. They
/// can reach far beyond it, and any number of them can name the same stretch of the file.
bool IsProportionate(TIFF* tiff, uint64_t imageBytes, uint64_t fileBytes) {
  const uint64_t budget = imageBytes * kMaxTiffOverheadRatio + kMaxTiffOverheadSlack;
  const uint32_t pieces = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  if (pieces == 0 || PieceBytes(tiff) > budget / pieces) return false;

  uint64_t packedBytes = 0;
  for (uint32_t i = 0; i < pieces; ++i) {
    packedBytes += std::min(TIFFGetStrileByteCount(tiff, i), fileBytes);
  }
  return packedBytes <= budget + fileBytes;
}

XResolution ResolutionOf(TIFF* tiff) {
  const bool metric = GetTag<uint16_t>(tiff, TIFFTAG_RESOLUTIONUNIT) == RESUNIT_CENTIMETER;
  const float scale = metric ? 2.54f : 1.0f;
  return {GetTag<float>(tiff, TIFFTAG_XRESOLUTION) * scale,
          GetTag<float>(tiff, TIFFTAG_YRESOLUTION) * scale};
}

/// libtiff premultiplies every kind of straight alpha but the one interleaved with gray.
void FinishAlpha(const TIFFRGBAImage& image, XPixmap& pixels) {
  const bool gray =
      image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_MINISWHITE;
  if (gray && image.isContig && image.alpha == EXTRASAMPLE_UNASSALPHA) {
    pixels.Premultiply();
  } else if (image.alpha != 0) {
    ClampColorsToAlpha(pixels);
  }
}

/// Reads `rows` rows from `top` on into the first rows of `pixels`.
bool ReadRows(TIFFRGBAImage& image, uint32_t top, uint32_t rows, XPixmap& pixels) {
  static_assert(std::endian::native == std::endian::little, "libtiff puts red in the low byte");
  std::fill_n(pixels.Row(0), pixels.Samples().size(), uint8_t{0});
  image.row_offset = static_cast<int>(top);
  auto* const words = reinterpret_cast<uint32_t*>(pixels.Row(0));
  if (!TIFFRGBAImageGet(&image, words, pixels.Width(), rows)) return false;
  FinishAlpha(image, pixels);
  return true;
}

/// A strip that is damaged stays blank, and the others are still read. A reduced image is read in
/// bands of whole strips or tiles, so that each is unpacked once.
bool ReadPixels(TIFF* tiff, XPixmapReducer& reducer) {
  char message[1024];
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tiff, /*stop on error=*/0, message)) return false;
  const XHandle<TIFFRGBAImage, TIFFRGBAImageEnd> release(&image);
  image.req_orientation = ORIENTATION_TOPLEFT;
  if (reducer.Reduction() == 1) return ReadRows(image, 0, image.height, reducer.Whole());

  const uint32_t pieceRows =
      GetTag<uint32_t>(tiff, TIFFIsTiled(tiff) ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP);
  const uint32_t band = std::clamp(pieceRows, uint32_t{1}, image.height);
  const XMemoryCharge charge(int64_t{image.width} * band * 4);
  XPixmap pixels(&GetDeviceRgb(), image.width, band, XInitialSamples::Undefined);
  for (uint32_t top = 0; top < image.height; top += band) {
    const uint32_t rows = std::min(band, image.height - top);
    if (!ReadRows(image, top, rows, pixels)) return false;
    for (uint32_t y = 0; y < rows; ++y) {
      std::copy_n(pixels.Row(static_cast<int>(y)), pixels.Stride(), reducer.NextRow());
      reducer.AddRow();
    }
  }
  return true;
}

}  // namespace

std::optional<XDecodedImage> DecodeTiffImage(XByteView bytes, const XImageRequest& request) {
  XMemoryFile file{bytes};
  const XTiffHandle tiff = OpenTiff(file.AsClient(), "r", kMaxDecoderWorkBytes);
  if (!tiff || !HasBoundedCompression(tiff.get())) return std::nullopt;

  const auto width = GetTag<uint32_t>(tiff.get(), TIFFTAG_IMAGEWIDTH);
  const auto height = GetTag<uint32_t>(tiff.get(), TIFFTAG_IMAGELENGTH);
  if (width == 0 || height == 0) return std::nullopt;
  ChargeDecoding(width, height, codec_cost::kPixel);
  // Bands of rows fill the reduced image from the top, so they must run that way in the file.
  const auto orientation = GetTag<uint16_t>(tiff.get(), TIFFTAG_ORIENTATION);
  const bool isTopDown = orientation == 0 || orientation == ORIENTATION_TOPLEFT;
  const int64_t pixelCount = int64_t{width} * height;
  const int maxReduction =
      isTopDown && pixelCount <= kMaxReducedImagePixels ? kMaxImageReduction : 1;
  const XResolution resolution = ResolutionOf(tiff.get());
  XPixmapReducer reducer(GetDeviceRgb(), width, height, resolution,
                         ChooseReduction(width, height, 4, resolution, request, maxReduction),
                         XErrPixmapAlloc);
  if (!IsProportionate(tiff.get(), pixelCount * 4, bytes.size())) throw XErrPixmapAlloc;
  // libtiff would refuse to unpack it, as a large image in a single strip.
  if (PieceBytes(tiff.get()) > static_cast<uint64_t>(kMaxDecoderWorkBytes)) throw XErrPixmapAlloc;
  const bool lzma = GetTag<uint16_t>(tiff.get(), TIFFTAG_COMPRESSION) == COMPRESSION_LZMA;
  if (lzma && !HasBoundedDictionaries(tiff.get(), bytes)) return std::nullopt;

  if (!ReadPixels(tiff.get(), reducer)) return std::nullopt;
  const bool isReduced = reducer.Reduction() > 1;
  return XDecodedImage{std::move(reducer).Finish(), isReduced};
}

}  // namespace inkvale
