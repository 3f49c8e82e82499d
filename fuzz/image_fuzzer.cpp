// The input is an image part of any format.

#include "base/error.h"
#include "graphics/codecs/decode_image.h"
#include "graphics/colour/convert_pixmap.h"

using namespace inkvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CatchError([&] {
    // Converting costs the same for each pixel, so a large image would only slow the search.
    const std::optional<XPixmap> pixmap = DecodeImage({data, size});
    if (pixmap && pixmap->Samples().size() < 1 << 16) ConvertPixmap(*pixmap, GetDeviceRgb());
  });
  return 0;
}
