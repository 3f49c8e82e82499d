// Recognising and decoding the images of a document.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// Whether the bytes begin like a JPEG XR image.
bool IsJpegXr(XByteView bytes);

/// Decodes a JPEG, PNG, TIFF or JPEG XR image, told apart by its first bytes, into premultiplied
/// pixels with their resolution. Throws XErrImageSourceInvalid, XErrImageFormatUnknown or the
/// decoder's own code; a TIFF or JPEG XR image that cannot be read gives none, and one that is too
/// large throws XErrPixmapAlloc.
std::optional<XPixmap> DecodeImage(XByteView bytes);

}  // namespace inkvale
