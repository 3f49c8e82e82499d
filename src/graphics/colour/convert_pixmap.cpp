#include "graphics/colour/convert_pixmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/colour/srgb_transform.h"
#include "platform/resources.h"

namespace inkvale {
namespace {

using XGrayPixel = std::array<int, 2>;
using XRgbPixel = std::array<int, 4>;

// Each takes and gives a premultiplied pixel, in which full intensity is the alpha and not 255.

XRgbPixel GrayToRgb(const uint8_t* p) { return {p[0], p[0], p[0], p[1]}; }
XRgbPixel BgrToRgb(const uint8_t* p) { return {p[2], p[1], p[0], p[3]}; }

XRgbPixel CmykToRgb(const uint8_t* p) {
  const auto light = [&](int ink) { return std::max(0, p[4] - ink - p[3]); };
  return {light(p[0]), light(p[1]), light(p[2]), p[4]};
}

int Luminance(int red, int green, int blue) {
  return (77 * red + 150 * green + 28 * blue + 255) >> 8;
}

XGrayPixel RgbToGray(const uint8_t* p) { return {Luminance(p[0], p[1], p[2]), p[3]}; }
XGrayPixel BgrToGray(const uint8_t* p) { return {Luminance(p[2], p[1], p[0]), p[3]}; }

XGrayPixel CmykToGray(const uint8_t* p) {
  const int ink = Mul255(p[0], 77) + Mul255(p[1], 150) + Mul255(p[2], 28) + p[3];
  return {std::max(0, p[4] - ink), p[4]};
}

template <int SourceComponents, auto Convert>
void ConvertPixels(const XPixmap& source, XPixmap& destination) {
  uint8_t* out = destination.Row(0);
  const uint8_t* const end = source.Row(source.Height());
  for (const uint8_t* pixel = source.Row(0); pixel != end; pixel += SourceComponents) {
    for (const int sample : Convert(pixel)) *out++ = sample;
  }
}

/// Built on first use and never destroyed, as a host may call from its own exit handlers.
const XSrgbTransform& GetPressTransform() {
  static const XSrgbTransform* const transform =
      std::make_unique<XSrgbTransform>(GetCmykProfile()).release();
  return *transform;
}

/// Through the transform that colours in the profile take, each result rounded to the nearest byte,
/// so that an image and a colour of the same inks agree. A row goes to LittleCMS at once, which
/// keeps the last pixel that it converted: a run of one colour costs little more than its copy.
void ConvertThroughPress(const XPixmap& source, XPixmap& destination) {
  const XSrgbTransform& press = GetPressTransform();
  if (!press.IsUsable() || !press.IsOf16BitSamples()) {
    return ConvertPixels<5, CmykToRgb>(source, destination);
  }

  // A decoded CMYK image is opaque, but scaling it can leave translucent edges.
  const size_t width = source.Width();
  std::vector<uint16_t> inks(4 * width);
  std::vector<uint16_t> rgb(3 * width);
  bool isOpaque = true;
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* const in = source.Row(y);
    uint8_t* const out = destination.Row(y);
    for (size_t x = 0; x < width; ++x) {
      const uint8_t alpha = in[5 * x + 4];
      out[4 * x + 3] = alpha;
      isOpaque = isOpaque && alpha == 255;
      for (int k = 0; k < 4; ++k) {
        const int ink = alpha == 255 ? in[5 * x + k] : Unpremultiply(in[5 * x + k], alpha);
        inks[4 * x + k] = static_cast<uint16_t>(ink * 257);
      }
    }
    press.Apply(inks.data(), rgb.data(), source.Width());
    for (size_t x = 0; x < width; ++x) {
      for (int k = 0; k < 3; ++k) {
        out[4 * x + k] = static_cast<uint8_t>(std::lround(FromSample16(rgb[3 * x + k]) * 255));
      }
    }
  }
  if (!isOpaque) destination.Premultiply();
}

}  // namespace

XPixmap ConvertPixmap(const XPixmap& source, const XColorSpace& target) {
  XPixmap result(&target, source.Width(), source.Height(), XInitialSamples::Undefined);
  result.SetPosition(source.X(), source.Y());
  result.SetResolution(source.Resolution());

  const XColorSpace* const space = source.ColorSpace();
  const bool toGray = &target == &GetDeviceGray();
  if (space == &target) {
    std::copy_n(source.Row(0), source.Samples().size(), result.Row(0));
  } else if (space == &GetDeviceGray()) {
    ConvertPixels<2, GrayToRgb>(source, result);
  } else if (space == &GetDeviceRgb()) {
    ConvertPixels<4, RgbToGray>(source, result);
  } else if (space == &GetDeviceBgr()) {
    (toGray ? ConvertPixels<4, BgrToGray> : ConvertPixels<4, BgrToRgb>)(source, result);
  } else {
    (toGray ? ConvertPixels<5, CmykToGray> : ConvertThroughPress)(source, result);
  }
  return result;
}

}  // namespace inkvale
