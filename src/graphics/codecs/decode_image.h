// Recognising and decoding the images of a document.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/limits.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// How finely a device needs an image. An image is decoded at 1/2, 1/4 or 1/8 of its size, each
/// pixel the mean of those it stands for, when that still gives as many pixels as the device shows,
/// or when it is needed to stay within `maxBytes`.
struct XImageRequest {
  /// Device pixels per 1/96 inch along the image's rows and its columns; 0 asks for every pixel.
  XPoint scale;
  /// Of the decoded pixels of an image that can be decoded smaller.
  int64_t maxBytes = kMaxImageBytes;
  /// The device shows colour pixels as blue, green, red and alpha, which is cairo's ARGB32 in
  /// memory, and can then show them without a copy of its own.
  bool inBgrOrder = false;
  /// False when the image must come whole; one that does not fit `maxBytes` then throws
  /// XErrPixmapAlloc.
  bool mayReduce = true;
  /// What the device then spends on each decoded pixel, in the units of codec_costs.h.
  double encodingCost = 0;
};

/// Whether the bytes begin like a JPEG XR image.
bool IsJpegXr(XByteView bytes);

struct XDecodedImage {
  XPixmap pixmap;
  /// It has fewer pixels than the file.
  bool isReduced = false;
};

/// Decodes a JPEG, PNG, TIFF or JPEG XR image, told apart by its first bytes, into premultiplied
/// pixels with their resolution. Throws XErrImageSourceInvalid, XErrImageFormatUnknown or the
/// decoder's own code; a TIFF or JPEG XR image that cannot be read gives none, and one that is too
/// large throws XErrPixmapAlloc.
std::optional<XPixmap> DecodeImage(XByteView bytes);

/// The same, at the scale that `request` allows.
std::optional<XDecodedImage> DecodeImageFor(XByteView bytes, const XImageRequest& request);

}  // namespace inkvale
