// The decoder of each format. DecodeImage chooses among them.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "graphics/codecs/decode_image.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// Gives DeviceGray, DeviceRGB or DeviceCMYK. A file that breaks off still gives its whole size.
/// A smaller scale that `request` allows divides the resolution too, so that the image keeps its
/// size on the page. Throws XErrJpegDecode, XErrJpegComponents or XErrJpegPixels.
XDecodedImage DecodeJpegImage(XByteView bytes, const XImageRequest& request = {});

/// Gives DeviceGray or DeviceRGB, smaller as `request` allows. Throws the codes from XErrPngHeader
/// to XErrPngDecode.
XDecodedImage DecodePngImage(XByteView bytes, const XImageRequest& request = {});

/// Gives the first image of the file, in DeviceRGB, smaller as `request` allows.
std::optional<XDecodedImage> DecodeTiffImage(XByteView bytes, const XImageRequest& request = {});

/// Gives DeviceBGR.
std::optional<XPixmap> DecodeJpegXrImage(XByteView bytes);

}  // namespace inkvale
