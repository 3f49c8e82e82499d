/*
 * Decodes a JPEG with libjpeg into a pixmap with alpha, at a smaller scale where the request
 * allows. The header comes first, because the cost, the resolution, the reduction and the size of
 * the pixmap all follow from it; the rows are read last. Calls that may raise a libjpeg error run
 * inside Try, while allocations and throws stay outside it, since the jump out of an error runs no
 * destructors.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "base/limits.h"
#include "graphics/codecs/codec_costs.h"
#include "graphics/codecs/decoders.h"
#include "graphics/codecs/jpeg_handle.h"
#include "graphics/codecs/pixmap_reducer.h"
#include "graphics/codecs/samples.h"
#include "platform/exif_resolution.h"

namespace inkvale {
namespace {

constexpr int kDotsPerInch = 1;
constexpr int kDotsPerCentimetre = 2;

void LimitScans(j_common_ptr jpeg) {
  // A progressive file may go over the same pixels in very many scans, so its size in pixels does
  // not bound the work. FailJpeg jumps back to Try, and the caller sees XErrJpegDecode.
  if (reinterpret_cast<j_decompress_ptr>(jpeg)->input_scan_number > kMaxJpegScans) FailJpeg(jpeg);
}

const XColorSpace& ColorSpaceOf(const jpeg_decompress_struct& jpeg) {
  switch (jpeg.num_components) {
    case 1:
      return GetDeviceGray();
    case 3:
      return GetDeviceRgb();
    case 4:
      return GetDeviceCmyk();
    default:
      throw XErrJpegComponents;
  }
}

/// A value that is not a positive finite number becomes 96, as in XPixmap::SetResolution.
XResolution UsableResolution(XResolution resolution) {
  const auto usable = [](double dpi) {
    // NaN already fails the first comparison; infinity passes it and needs the second.
    return dpi > 0 && std::isfinite(dpi) ? dpi : kUnitsPerInch;
  };
  return {usable(resolution.x), usable(resolution.y)};
}

XResolution ResolutionOf(const jpeg_decompress_struct& jpeg, XByteView bytes) {
  const float x = jpeg.X_density;
  const float y = jpeg.Y_density;
  if (jpeg.density_unit == kDotsPerInch) return {x, y};
  // An inch is 2.54 cm, so 118 dots per centimetre become 299.72 per inch.
  if (jpeg.density_unit == kDotsPerCentimetre) return {x * 254 / 100, y * 254 / 100};
  // With any other unit the densities give at most the shape of a pixel, so the resolution is
  // sought elsewhere in the bytes.
  const XExifResolution exif = ProbeImageResolution(bytes);
  return {exif.x, exif.y};
}

/// libjpeg adds the alpha to RGB itself, so these rows go straight into the pixmap.
void ReadRgbRows(jpeg_decompress_struct& jpeg, XPixmap& pixmap) {
  // Must be set after the header is read, which chooses a default, and before decompression
  // starts.
  jpeg.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&jpeg);
  constexpr int kBatch = 16;
  while (jpeg.output_scanline < jpeg.output_height) {
    const int first = static_cast<int>(jpeg.output_scanline);
    const int count = std::min(kBatch, pixmap.Height() - first);
    JSAMPROW rows[kBatch];
    for (int i = 0; i < count; ++i) rows[i] = pixmap.Row(first + i);
    // libjpeg may return fewer rows than asked for, which is why the loop starts again from
    // output_scanline instead of adding count.
    jpeg_read_scanlines(&jpeg, rows, count);
  }
}

// The caller owns `row`, because a buffer allocated in here would leak when an error jumps out.
void ReadGrayOrCmykRows(jpeg_decompress_struct& jpeg, XPixmap& pixmap, std::span<uint8_t> row) {
  jpeg_start_decompress(&jpeg);
  for (int y = 0; y < pixmap.Height(); ++y) {
    JSAMPROW samples = row.data();
    jpeg_read_scanlines(&jpeg, &samples, 1);
    if (jpeg.num_components == 1) {
      AddAlpha<1>(pixmap.Row(y), samples, pixmap.Width());
      continue;
    }
    // In a file with this marker, 0 stands for full ink.
    if (jpeg.saw_Adobe_marker) {
      for (uint8_t& ink : row) ink = 255 - ink;
    }
    AddAlpha<4>(pixmap.Row(y), samples, pixmap.Width());
  }
}

}  // namespace

XDecodedImage DecodeJpegImage(XByteView bytes, const XImageRequest& request) {
  jpeg_progress_mgr progress{.progress_monitor = LimitScans};
  XJpegHandle<jpeg_decompress_struct> handle;
  jpeg_decompress_struct& jpeg = handle.Get();
  const auto run = [&](const auto& steps) {
    if (!handle.Try(steps)) throw XErrJpegDecode;
  };

  run([&] {
    jpeg_create_decompress(&jpeg);
    // jpeg_create_decompress clears the struct apart from a few fields such as err, so setting
    // this earlier would be lost.
    jpeg.progress = &progress;
    jpeg.mem->max_memory_to_use = kMaxDecoderWorkBytes;
    // At the end of the bytes this source supplies an end-of-image marker.
    jpeg_mem_src(&jpeg, bytes.data(), bytes.size());
    jpeg_read_header(&jpeg, TRUE);
  });

  const XColorSpace& space = ColorSpaceOf(jpeg);
  // Each pixel's data is read, however small the image is decoded.
  ChargeDecoding(jpeg.image_width, jpeg.image_height,
                 codec_cost::kPixel + (&space == &GetDeviceCmyk() ? codec_cost::kCmykPixel : 0));
  const XResolution resolution = UsableResolution(ResolutionOf(jpeg, bytes));
  run([&] {
    jpeg.scale_num = 1;
    jpeg.scale_denom = ChooseReduction(jpeg.image_width, jpeg.image_height, jpeg.num_components + 1,
                                       resolution, request);
    jpeg_calc_output_dimensions(&jpeg);
  });
  XPixmap pixmap = NewImagePixmap(space, jpeg.output_width, jpeg.output_height, XErrJpegPixels);
  // libjpeg rounds a reduced size up, so the resolution follows the real ratio and not the
  // divisor. At 1/8, 1001 columns become 126, and 300 dpi becomes about 37.76.
  pixmap.SetResolution({resolution.x * jpeg.output_width / jpeg.image_width,
                        resolution.y * jpeg.output_height / jpeg.image_height});

  // What follows the last row is not read: no damage there can cost a complete picture.
  if (jpeg.num_components == 3) {
    run([&] { ReadRgbRows(jpeg, pixmap); });
  } else {
    XBytes row(size_t{jpeg.output_width} * jpeg.num_components);
    run([&] { ReadGrayOrCmykRows(jpeg, pixmap, row); });
  }
  return {std::move(pixmap), jpeg.scale_denom > 1};
}

}  // namespace inkvale
