/*
 * Turns a JPEG XR stream into a premultiplied BGR pixmap: the header gives the size to charge and
 * allocate, then the reader fills the samples in place.
 */
#include "graphics/codecs/codec_costs.h"
#include "graphics/codecs/decoders.h"
#include "graphics/codecs/samples.h"
#include "platform/jpeg_xr.h"

namespace inkvale {

std::optional<XPixmap> DecodeJpegXrImage(XByteView bytes) {
  XJpegXrReader reader(bytes);
  const std::optional<XJpegXrHeader> header = reader.ReadHeader();
  if (!header) return std::nullopt;
  ChargeDecoding(header->width, header->height, codec_cost::kJpegXrPixel);

  XPixmap pixmap = NewImagePixmap(GetDeviceBgr(), header->width, header->height, XErrPixmapAlloc);
  if (!reader.ReadPixels(pixmap.Samples())) return std::nullopt;
  pixmap.SetResolution({header->xResolution, header->yResolution});
  // Multiplying such colours by their alpha a second time would darken translucent pixels.
  if (header->premultiplied) {
    ClampColorsToAlpha(pixmap);
  } else {
    pixmap.Premultiply();
  }
  return pixmap;
}

}  // namespace inkvale
