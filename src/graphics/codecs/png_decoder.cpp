// Each row is inflated, unfiltered and expanded into the pixmap while it is in the cache.

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/limits.h"
#include "graphics/codecs/codec_costs.h"
#include "graphics/codecs/decoders.h"
#include "graphics/codecs/pixmap_reducer.h"
#include "graphics/codecs/png_chunks.h"
#include "graphics/codecs/png_filters.h"
#include "graphics/codecs/samples.h"

namespace inkvale {
namespace {

/// The inflated contents of the IDAT chunks.
class XIdatStream {
 public:
  explicit XIdatStream(XByteView chunks) : chunks_(chunks) {
    if (inflateInit(&stream_) != Z_OK) throw PngError(XErrPngChunk, 3);
  }
  XIdatStream(const XIdatStream&) = delete;
  XIdatStream& operator=(const XIdatStream&) = delete;
  ~XIdatStream() { inflateEnd(&stream_); }

  /// Where the data falls short, the rest reads as zeros.
  void Read(std::span<uint8_t> out) {
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    while (stream_.avail_out > 0) {
      // Even without input, zlib may still owe the rest of a run.
      const bool hasInput = FetchInput();
      if (Inflate() || stream_.avail_out == 0) continue;
      if (hasInput) throw PngError(XErrPngInflate, 2);
      std::fill_n(stream_.next_out, stream_.avail_out, uint8_t{0});
      return;
    }
  }

  /// Checks that only the stream's own ending follows the last row.
  void Finish() {
    while (FetchInput()) {
      if (!Inflate()) throw PngError(XErrPngInflate, 1);
    }
  }

 private:
  /// Returns whether any input is left.
  bool FetchInput() {
    while (stream_.avail_in == 0) {
      const std::optional<XPngChunk> chunk = TakePngChunk(chunks_);
      if (!chunk) return false;
      if (chunk->type != "IDAT") continue;
      stream_.next_in = chunk->data.data();
      stream_.avail_in = static_cast<uInt>(chunk->data.size());
    }
    return true;
  }

  /// Returns whether anything was consumed or produced.
  bool Inflate() {
    const std::pair before(stream_.avail_in, stream_.avail_out);
    const int result = inflate(&stream_, Z_SYNC_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw XErrPngInflate;
    return before != std::pair(stream_.avail_in, stream_.avail_out);
  }

  XByteView chunks_;
  z_stream stream_{};
};

/// A grid of pixels that is stored as an image of its own.
struct XPass {
  int firstColumn, columnStep, firstRow, rowStep;

  int64_t Columns(int64_t width) const {
    return (width - firstColumn + columnStep - 1) / columnStep;
  }
  int64_t Rows(int64_t height) const { return (height - firstRow + rowStep - 1) / rowStep; }
};

std::span<const XPass> PassesOf(const XPngInfo& info) {
  static constexpr XPass kWhole[] = {{0, 1, 0, 1}};
  static constexpr XPass kAdam7[] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                     {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
  if (info.interlaced) return kAdam7;
  return kWhole;
}

/// The image, or its reduction. The rows of an interlaced image come in seven passes, so that its
/// boxes all fill at once.
XPixmapReducer NewPngPixmap(const XPngInfo& info, const XImageRequest& request) {
  // XPngDecoder holds four rows, none of more than eight bytes a pixel.
  if (int64_t{info.width} * 4 * 8 > kMaxDecoderWorkBytes) throw XErrPngDecode;

  int64_t inflatedBytes = 0;
  for (const XPass& pass : PassesOf(info)) {
    const int64_t columns = pass.Columns(info.width);
    if (columns > 0) inflatedBytes += (1 + info.RowBytes(columns)) * pass.Rows(info.height);
  }
  if (inflatedBytes > info.compressedBytes * kMaxDeflateRatio) throw XErrPngDecode;
  ChargeDecoding(info.width, info.height, codec_cost::kPixel);

  const XColorSpace& space = info.indexed || info.channels >= 3 ? GetDeviceRgb() : GetDeviceGray();
  const int64_t pixels = int64_t{info.width} * info.height;
  const int maxReduction = pixels > kMaxReducedImagePixels ? 1 : kMaxImageReduction;
  // The sums of an interlaced image's boxes take two bytes a sample beside the result.
  const int pixelBytes = (space.ComponentCount() + 1) * (info.interlaced ? 3 : 1);
  const int reduction =
      ChooseReduction(info.width, info.height, pixelBytes, info.resolution, request, maxReduction);
  return {space,     info.width,    info.height,    info.resolution,
          reduction, XErrPngDecode, info.interlaced};
}

/// Copies `count` pixels of `Colors` straight colours and an alpha.
template <size_t Colors>
void CopyPremultiplied(uint8_t* destination, const uint8_t* source, size_t count) {
  constexpr size_t kSize = Colors + 1;
  std::copy_n(source, count * kSize, destination);
  for (uint8_t* pixel = destination; pixel != destination + count * kSize; pixel += kSize) {
    const int alpha = pixel[Colors];
    if (alpha == 255) continue;
    for (size_t k = 0; k < Colors; ++k) pixel[k] = Mul255(pixel[k], alpha);
  }
}

/// Copies pixels of `Size` bytes to places `step` pixels apart.
template <size_t Size>
void SpreadPixels(uint8_t* destination, XByteView pixels, size_t step) {
  for (size_t i = 0; i < pixels.size(); i += Size) {
    std::memcpy(destination + i * step, &pixels[i], Size);
  }
}

class XPngDecoder {
 public:
  XPngDecoder(XByteView bytes, const XImageRequest& request)
      : info_(ReadPngChunks(bytes)),
        reducer_(NewPngPixmap(info_, request)),
        data_(info_.chunks),
        samples_(static_cast<size_t>(info_.width) * info_.channels) {
    for (auto& entry : info_.palette) {
      for (int k = 0; k < 3; ++k) entry[k] = Mul255(entry[k], entry[3]);
    }
  }

  XDecodedImage Decode() && {
    for (const XPass& pass : PassesOf(info_)) ReadPass(pass);
    data_.Finish();
    const bool isReduced = reducer_.Reduction() > 1;
    return {std::move(reducer_).Finish(), isReduced};
  }

 private:
  void ReadPass(const XPass& pass) {
    const size_t columns = pass.Columns(info_.width);
    if (columns == 0) return;
    const int pixelBytes = static_cast<int>(info_.RowBytes(1));
    XPixmap& pixmap = reducer_.Whole();
    const size_t components = pixmap.Components();

    // Each stored row begins with the number of its filter.
    XBytes row(1 + info_.RowBytes(static_cast<int64_t>(columns)));
    XBytes above(row.size());
    const bool isScattered = info_.interlaced && reducer_.Reduction() > 1;
    XBytes spread(pass.columnStep > 1 || isScattered ? columns * components : 0);
    for (int y = pass.firstRow; y < info_.height; y += pass.rowStep) {
      data_.Read(row);
      UnfilterPngRow(row[0], std::span(row).subspan(1), &above[1], pixelBytes);
      if (!info_.interlaced) {
        ExpandRow(&row[1], columns, reducer_.NextRow());
        reducer_.AddRow();
      } else if (isScattered) {
        ExpandRow(&row[1], columns, spread.data());
        reducer_.AddPixels(y, pass.firstColumn, pass.columnStep, spread.data(),
                           static_cast<int>(columns));
      } else if (spread.empty()) {
        ExpandRow(&row[1], columns, pixmap.Row(y));
      } else {
        ExpandRow(&row[1], columns, spread.data());
        uint8_t* const first = pixmap.PixelAt(pass.firstColumn, y);
        (components == 2 ? SpreadPixels<2> : SpreadPixels<4>)(first, spread, pass.columnStep);
      }
      row.swap(above);
    }
  }

  /// Turns `count` packed pixels into premultiplied ones.
  void ExpandRow(const uint8_t* packed, size_t count, uint8_t* out) {
    const uint8_t* samples = packed;
    if (info_.depth != 8) {
      const int scale = info_.indexed ? 1 : 255 / ((1 << info_.depth) - 1);
      UnpackSamples({samples_.data(), count * info_.channels}, packed, info_.depth, scale);
      samples = samples_.data();
    }

    if (info_.indexed) {
      for (size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &info_.palette[samples[i]], 4);
      return;
    }
    constexpr std::array kCopiers{AddAlpha<1>, CopyPremultiplied<1>, AddAlpha<3>,
                                  CopyPremultiplied<3>};
    kCopiers[info_.channels - 1](out, samples, count);
    if (info_.colorKey) ApplyColorKey(*info_.colorKey, packed, count, out);
  }

  /// The key is compared with the stored samples, at their full depth.
  void ApplyColorKey(const std::array<int, 4>& key, const uint8_t* packed, size_t count,
                     uint8_t* out) const {
    const size_t channels = info_.channels;
    const size_t components = reducer_.Whole().Components();
    for (size_t i = 0; i < count; ++i) {
      size_t k = 0;
      while (k < channels && GetSample(packed, i * channels + k, info_.depth) == key[k]) ++k;
      if (k == channels) std::fill_n(out + i * components, components, uint8_t{0});
    }
  }

  XPngInfo info_;
  XPixmapReducer reducer_;
  XIdatStream data_;
  /// One row at a byte a sample.
  XBytes samples_;
};

}  // namespace

XDecodedImage DecodePngImage(XByteView bytes, const XImageRequest& request) {
  return XPngDecoder(bytes, request).Decode();
}

}  // namespace inkvale
