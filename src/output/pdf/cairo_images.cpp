#include "output/pdf/cairo_images.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/limits.h"
#include "base/memory_budget.h"
#include "graphics/codecs/write_image.h"
#include "graphics/colour/color_space.h"
#include "graphics/colour/convert_pixmap.h"
#include "raster/image_scaler.h"

namespace inkvale {
namespace {

void SetMimeData(cairo_surface_t* surface, const char* type, XBytes bytes) {
  auto owned = std::make_unique<XBytes>(std::move(bytes));
  const auto release = [](void* data) {
    std::default_delete<XBytes>()(static_cast<XBytes*>(data));
  };
  if (cairo_surface_set_mime_data(surface, type, owned->data(), owned->size(), release,
                                  owned.get()) != CAIRO_STATUS_SUCCESS) {
    throw XErrPixmapAlloc;
  }
  std::ignore = owned.release();
}

/// cairo's pixel is one native word of alpha, red, green and blue, premultiplied: in memory, blue,
/// green, red and alpha, as in a DeviceBGR pixmap.
template <int N>
void CopyRow(uint8_t* __restrict destination, const uint8_t* __restrict source, int width) {
  static_assert(std::endian::native == std::endian::little);
  for (ptrdiff_t x = 0; x < width; ++x) {
    uint32_t word = 0;
    std::memcpy(&word, source + x * N, N);
    word = N == 2 ? (word & 0xFF) * 0x0101 | word << 16
                  : (word & 0xFF00FF00) | (word >> 16 & 0xFF) | (word & 0xFF) << 16;
    std::memcpy(destination + x * 4, &word, 4);
  }
}

void CopyBgrRow(uint8_t* __restrict destination, const uint8_t* __restrict source, int width) {
  std::memcpy(destination, source, sizeof(uint32_t) * width);
}

cairo_format_t FormatOf(bool isOpaque) {
  return isOpaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
}

/// A surface of its own, with `alpha` multiplied into it.
XCairoSurface CopyIntoSurface(const XPixmap& pixmap, int alpha, bool isOpaque) {
  XCairoSurface surface(
      cairo_image_surface_create(FormatOf(isOpaque), pixmap.Width(), pixmap.Height()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw XErrImageSurface;
  const auto copyRow = pixmap.Components() == 2                 ? CopyRow<2>
                       : pixmap.ColorSpace() == &GetDeviceBgr() ? CopyBgrRow
                                                                : CopyRow<4>;
  uint8_t* row = cairo_image_surface_get_data(surface.get());
  for (int y = 0; y < pixmap.Height(); ++y, row += cairo_image_surface_get_stride(surface.get())) {
    copyRow(row, pixmap.Row(y), pixmap.Width());
    if (alpha == 255) continue;
    for (uint8_t& sample : std::span(row, 4 * pixmap.Width())) sample = Mul255(sample, alpha);
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

/// A surface that shows the pixels of a DeviceBGR `pixmap` where they are, for as long as they
/// last.
XCairoSurface SurfaceOver(const XPixmap& pixmap, bool isOpaque) {
  const cairo_format_t format = FormatOf(isOpaque);
  if (static_cast<size_t>(cairo_format_stride_for_width(format, pixmap.Width())) !=
      pixmap.Stride()) {
    throw XErrImageSurface;
  }
  // cairo reads a source surface and never writes it.
  XCairoSurface surface(cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixmap.Row(0)),
                                                            format, pixmap.Width(), pixmap.Height(),
                                                            pixmap.Stride()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw XErrImageSurface;
  return surface;
}

/// What cairo takes, beside the surface, while it writes an image into the PDF: a copy of its
/// colours, and of its alpha unless it is opaque, which it then deflates.
int64_t WritingBytes(int64_t pixelCount, bool isOpaque) { return pixelCount * (isOpaque ? 3 : 4); }

/// The size of `pixmap` brought down to what PDF readers draw and to `maxPixels`, keeping its
/// aspect. None when it fits as it is.
std::optional<XPoint> FittedSize(const XPixmap& pixmap, double maxPixels) {
  const double width = pixmap.Width();
  const double height = pixmap.Height();
  const double scale = std::min({1.0, kMaxPdfImageSide / std::max(width, height),
                                 std::sqrt(std::max(maxPixels, 1.0) / (width * height))});
  if (scale == 1) return std::nullopt;
  const auto side = [&](double length) {
    return std::clamp(std::round(length * scale), 1.0, double{kMaxPdfImageSide});
  };
  return XPoint{side(width), side(height)};
}

/// Takes `bytes` for `charge`, and says whether they were left.
bool TryCharging(XMemoryCharge& charge, int64_t bytes) {
  return !CatchError([&] { charge.Grow(bytes); });
}

}  // namespace

cairo_surface_t* XCairoImages::GetImageSurface(const XImage& image, int alpha, bool mayCompress) {
  const std::string key = std::to_string(alpha) + ' ' + image.Name();
  if (const XCachedSurface* cached = surfaces_.Find(key)) return cached->surface.get();

  const XPixmap& source = image.GetPixmap();
  const bool isOpaque = alpha == 255 && source.IsOpaque();
  // A shared image in cairo's layout is shown where it is, and costs only what cairo takes as it
  // writes it.
  std::shared_ptr<const XImage> owner = image.weak_from_this().lock();
  const bool isShared = owner && alpha == 255 && source.ColorSpace() == &GetDeviceBgr();
  const int64_t perPixel = WritingBytes(1, isOpaque) + (isShared ? 0 : sizeof(uint32_t));

  XCachedSurface entry;
  const XPixmap* shown = &source;
  const bool fitsSide = !FittedSize(source, std::numeric_limits<double>::infinity());
  if (!fitsSide ||
      !TryCharging(entry.charge, int64_t{source.Width()} * source.Height() * perPixel)) {
    // Smaller, in pixels of its own, for what is left of the call's memory.
    const XMemoryBudget* budget = XMemoryScope::Current();
    const double room = budget ? static_cast<double>(budget->Left()) * kPdfImageRoomShare
                               : std::numeric_limits<double>::infinity();
    const int64_t ownPerPixel = WritingBytes(1, isOpaque) + sizeof(uint32_t);
    const XPoint size = FittedSize(source, room / static_cast<double>(ownPerPixel))
                            .value_or(XPoint{static_cast<double>(source.Width()),
                                             static_cast<double>(source.Height())});
    entry.charge.Grow(static_cast<int64_t>(size.x * size.y) * ownPerPixel);
    entry.pixels = ScalePixmap(source, {0, 0}, size);
    if (!entry.pixels) throw XErrImageSurface;
    shown = &*entry.pixels;
  }
  const int64_t pixelCount = int64_t{shown->Width()} * shown->Height();
  const size_t byteCount = sizeof(uint32_t) * pixelCount;
  if (surfaces_.ByteCount() + byteCount > kMaxPdfPageImageBytes) throw XErrPixmapAlloc;

  const bool isInPlace =
      alpha == 255 && shown->ColorSpace() == &GetDeviceBgr() && (entry.pixels || isShared);
  if (isInPlace) {
    entry.surface.reset(SurfaceOver(*shown, isOpaque).release());
    if (!entry.pixels) entry.image = std::move(owner);
  } else {
    entry.surface.reset(CopyIntoSurface(*shown, alpha, isOpaque).release());
  }
  // By this cairo knows the image again when it is made anew for a later page.
  SetMimeData(entry.surface.get(), CAIRO_MIME_TYPE_UNIQUE_ID, {key.begin(), key.end()});
  if (isOpaque && mayCompress) AttachImageMimeData(*shown, entry.surface.get());
  // A surface of its own needs no pixels beside it.
  if (!isInPlace) entry.pixels.reset();
  return surfaces_.Insert(key, std::move(entry), byteCount).surface.get();
}

void XCairoImages::AttachImageMimeData(const XPixmap& pixmap, cairo_surface_t* surface) const {
  if (compression_ != XPdfImagesJpeg && compression_ != XPdfImagesJpeg2000) return;
  // An image that cannot be encoded keeps its pixels.
  CatchError([&] {
    std::optional<XPixmap> converted;
    XMemoryCharge charge;
    if (pixmap.ColorSpace() != &GetDeviceRgb()) {
      charge.Grow(int64_t{pixmap.Width()} * pixmap.Height() * 4);
      converted = ConvertPixmap(pixmap, GetDeviceRgb());
    }
    const XExportImage image{converted ? *converted : pixmap, quality_};
    if (compression_ == XPdfImagesJpeg2000) {
      SetMimeData(surface, CAIRO_MIME_TYPE_JP2, EncodeJp2ToMemory(image));
    } else {
      SetMimeData(surface, CAIRO_MIME_TYPE_JPEG, EncodeJpegToMemory(image));
    }
  });
}

}  // namespace inkvale
