#include "graphics/codecs/decode_image.h"

#include "base/error.h"
#include "graphics/codecs/decoders.h"
#include "graphics/codecs/png_chunks.h"

namespace inkvale {

bool IsJpegXr(XByteView bytes) { return AsText(bytes).starts_with("II\xBC"); }

std::optional<XPixmap> DecodeImage(XByteView bytes) {
  if (bytes.size() < kPngSignature.size()) throw XErrImageSourceInvalid;
  const std::string_view text = AsText(bytes);
  if (text.starts_with("\xFF\xD8")) return DecodeJpegImage(bytes);
  if (text.starts_with(kPngSignature)) return DecodePngImage(bytes);
  if (IsJpegXr(bytes)) return DecodeJpegXrImage(bytes);
  if (text.starts_with("II") || text.starts_with("MM")) return DecodeTiffImage(bytes);
  throw XErrImageFormatUnknown;
}

}  // namespace inkvale
