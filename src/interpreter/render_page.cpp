/*
 * Runs a page's markup through the parser against a device, either the caller's or one that draws
 * on a pixmap. Both ways share ParseFixedPage, which sets up the page's scope and parses the
 * root's children in order. The pixmap is sized and whitened before that, so a page without markup
 * still comes out blank.
 */
#include "interpreter/render_page.h"

#include <algorithm>
#include <cstdint>

#include "base/numbers.h"
#include "interpreter/element.h"
#include "package/uri.h"
#include "raster/raster_device.h"

namespace inkvale {
namespace {

XMatrix PageMatrix(const XRenderSettings& settings) {
  const double scale = settings.resolution / kUnitsPerInch;
  const XMatrix matrix = ScaleMatrix(scale, scale);
  // A resolution of 0 gives a scale that has no inverse.
  if (!InvertMatrix(matrix)) throw XErrPixmapSize;
  return matrix;
}

void ParseFixedPage(XPage& page, XDrawingContext& device, XVariant variant,
                    const XRenderSettings& settings) {
  XParseContext context(page, device, variant, settings);
  XScope scope{.baseUri = FolderOf(page.name),
               .ctm = PageMatrix(settings),
               .visibleArea = page.GetBounds(settings.resolution)};
  XResourceChain resources;
  for (const XXmlNode& child : page.root->Children()) {
    if (context.IsCancelled()) break;
    // Children are taken in order, so one that stands before the resources is parsed without them.
    if (child.name == "FixedPage.Resources") AddResources(context, child, resources, scope);
    ParseElement(context, scope, child);
  }
}

/// A white page, in `pixmap` when that has the size already.
void MakePagePixmap(const XPage& page, double resolution, std::optional<XPixmap>& pixmap) {
  const XRect bounds = page.GetBounds(resolution);
  const XIntRect box{0, 0, ClampToInt(bounds.x1), ClampToInt(bounds.y1)};
  if (!box.HasPixels()) throw XErrPixmapSize;
  // A pixel counts as four bytes here: 1000 by 2000 pixels are 8,000,000 bytes.
  if (std::max(box.x1, box.y1) > kMaxPixelCoordinate ||
      4 * box.Area() > GrowLimit(kMaxPageBytesAt96Dpi, resolution)) {
    throw XErrPixmapAlloc;
  }

  if (!pixmap || pixmap->Bounds() != box) {
    // The old pixmap goes before its successor is made, so that the two are not held at once. If
    // the new one fails, the caller is left with none.
    pixmap.reset();
    pixmap.emplace(NewPixmapWithBbox(&GetDeviceRgb(), box, XInitialSamples::Undefined));
  }
  pixmap->SetResolution({resolution, resolution});
  // This also wipes the previous page from a pixmap that is used again.
  std::fill_n(pixmap->Row(0), pixmap->Samples().size(), uint8_t{0xFF});
}

}  // namespace

void RenderPage(XPage& page, XDrawingContext& device, const XRenderSettings& settings) {
  if (!page.root) return;
  // The path is in page units, which PageMatrix takes to the device.
  device.ClipPath(XPathData::Rectangle(page.GetBounds(kUnitsPerInch)), XFillRule::EvenOdd,
                  PageMatrix(settings), XRect::Infinite());
  ParseFixedPage(page, device, XVariant::Vector, settings);
  device.PopClip();
}

void RenderPageToPixmap(XPage& page, const XRenderSettings& settings,
                        std::optional<XPixmap>& pixmap) {
  MakePagePixmap(page, settings.resolution, pixmap);
  if (page.root) {
    XMDrawingContext device(*pixmap);
    ParseFixedPage(page, device, XVariant::Raster, settings);
  }
}

}  // namespace inkvale
