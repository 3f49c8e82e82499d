/*
 * Chooses a decoder by the first bytes of an image and passes it the request; DecodeImage takes
 * the same path with a default request.
 */
#include "graphics/codecs/decode_image.h"

#include <string_view>
#include <utility>

#include "base/error.h"
#include "graphics/codecs/decoders.h"
#include "graphics/codecs/png_chunks.h"

namespace inkvale {

bool IsJpegXr(XByteView bytes) { return AsText(bytes).starts_with("II\xBC"); }

std::optional<XDecodedImage> DecodeImageFor(XByteView bytes, const XImageRequest& request) {
  if (bytes.size() < kPngSignature.size()) throw XErrImageSourceInvalid;
  const auto whole = [](std::optional<XPixmap> pixmap) -> std::optional<XDecodedImage> {
    if (!pixmap) return std::nullopt;
    return XDecodedImage{std::move(*pixmap)};
  };
  const std::string_view text = AsText(bytes);
  if (text.starts_with("\xFF\xD8")) return DecodeJpegImage(bytes, request);
  if (text.starts_with(kPngSignature)) return DecodePngImage(bytes, request);
  // JPEG XR begins with "II" too, so testing for TIFF first would send it to the wrong decoder.
  if (IsJpegXr(bytes)) return whole(DecodeJpegXrImage(bytes));
  if (text.starts_with("II") || text.starts_with("MM")) return DecodeTiffImage(bytes, request);
  throw XErrImageFormatUnknown;
}

std::optional<XPixmap> DecodeImage(XByteView bytes) {
  // The default request asks for every pixel but still allows reduction to stay within
  // kMaxImageBytes.
  std::optional<XDecodedImage> image = DecodeImageFor(bytes, {});
  if (!image) return std::nullopt;
  return std::move(image->pixmap);
}

}  // namespace inkvale
