// Document images as cairo surfaces, each of which the PDF embeds once.
#pragma once

#include <memory>
#include <optional>

#include "base/memory_budget.h"
#include "base/page_cache.h"
#include "graphics/codecs/codec_costs.h"
#include "graphics/image.h"
#include "output/pdf/cairo_support.h"

namespace inkvale {

class XCairoImages {
 public:
  /// `compression` is an XPdfImageCompression; any other value keeps the pixels.
  XCairoImages(int compression, double quality) : compression_(compression), quality_(quality) {}

  /// The image with `alpha` (0 to 255) multiplied into its pixels, valid until EndPage. If
  /// `mayCompress` is set, an opaque one is embedded as JPEG or JPEG 2000 when the export asks for
  /// that; its first drawing decides. An image with a side beyond what PDF readers draw, or with
  /// more pixels than the call has memory left for, comes scaled down to fit, with its aspect.
  /// Throws XErrPixmapAlloc when the page holds too many images.
  cairo_surface_t* GetImageSurface(const XImage& image, int alpha, bool mayCompress);

  /// What writing a pixel costs, in the units of codec_costs.h: cairo deflates the pixels that it
  /// keeps, which costs about what encoding them as JPEG does.
  double EncodingCost() const {
    return compression_ == XPdfImagesJpeg2000 ? codec_cost::kJp2Pixel : codec_cost::kPixel;
  }

  /// To be called once cairo has written the page, or it would copy the pixels that it still needs.
  void EndPage() { surfaces_.EndPage(); }

 private:
  void AttachImageMimeData(const XPixmap& pixmap, cairo_surface_t* surface) const;

  /// A surface may show pixels that another holder owns. It is finished before it goes, so that
  /// no reference that cairo keeps to it can reach them once they are gone.
  static void FinishSurface(cairo_surface_t* surface) {
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }

  struct XCachedSurface {
    /// Whose pixels the surface shows, when it has none of its own.
    std::shared_ptr<const XImage> image;
    /// Those that it shows, when they are not the image's.
    std::optional<XPixmap> pixels;
    XMemoryCharge charge;
    /// Goes first, while what it shows is still there.
    XHandle<cairo_surface_t, FinishSurface> surface;
  };

  int compression_;
  double quality_;
  XPageCache<XCachedSurface> surfaces_;
};

}  // namespace inkvale
