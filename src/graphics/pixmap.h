// The one raster type: decoded images, glyphs, pages, their layers and their masks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "graphics/colour/color_space.h"
#include "graphics/geometry.h"

namespace inkvale {

/// The product of two values of 0..255, scaled back to 0..255 and rounded.
constexpr int Mul255(int a, int b) {
  const int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

/// The straight colour of a premultiplied `value`, rounded. Where nothing shows it is 0.
constexpr int Unpremultiply(int value, int alpha) {
  if (alpha == 0) return 0;
  return value < alpha ? (value * 255 + alpha / 2) / alpha : 255;
}

/// In dots per inch.
struct XResolution {
  double x = kUnitsPerInch, y = kUnitsPerInch;
};

enum class XInitialSamples {
  Zero,
  /// For a maker that writes every sample itself.
  Undefined
};

/// A box of 8-bit pixels on the device, in rows from the top without padding. A pixel is its colour
/// components, premultiplied, and then its alpha; without a colour space it is alpha alone.
class XPixmap {
 public:
  /// A pixmap at (0, 0). `colorSpace` is a device space or null. Throws XErrPixmapSize for a
  /// negative size, XErrPixmapTooWide, and XErrPixmapAlloc when the samples cannot be had.
  XPixmap(const XColorSpace* colorSpace, int64_t width, int64_t height,
          XInitialSamples initial = XInitialSamples::Zero);

  const XColorSpace* ColorSpace() const { return colorSpace_; }
  /// Bytes per pixel, alpha included.
  int Components() const { return components_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  XIntRect Bounds() const { return TranslateIntRect({0, 0, width_, height_}, x_, y_); }
  size_t Stride() const { return static_cast<size_t>(width_) * components_; }

  void SetPosition(int x, int y) {
    x_ = x;
    y_ = y;
  }

  XResolution Resolution() const { return resolution_; }
  /// A value that is not a positive finite number becomes 96.
  void SetResolution(XResolution resolution);

  std::span<uint8_t> Samples() { return {samples_.get(), Stride() * height_}; }
  std::span<const uint8_t> Samples() const { return {samples_.get(), Stride() * height_}; }

  /// A row by its index in the pixmap.
  uint8_t* Row(int index) { return samples_.get() + Stride() * index; }
  const uint8_t* Row(int index) const { return samples_.get() + Stride() * index; }

  /// A pixel by its position on the device.
  uint8_t* PixelAt(int x, int y) { return Row(y - y_) + (x - x_) * components_; }
  const uint8_t* PixelAt(int x, int y) const { return Row(y - y_) + (x - x_) * components_; }

  /// Multiplies the colours by their alpha. For a decoder that has stored straight colours.
  void Premultiply();
  bool IsOpaque() const;
  /// Turns DeviceRGB pixels into DeviceBGR ones in place, or back.
  void SwapRedAndBlue();

 private:
  const XColorSpace* colorSpace_;
  int components_;
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  XResolution resolution_;
  std::unique_ptr<uint8_t[]> samples_;
};

/// A pixmap over `box`. Prints the code of a failure before it throws it.
XPixmap NewPixmapWithBbox(const XColorSpace* colorSpace, const XIntRect& box,
                          XInitialSamples initial = XInitialSamples::Zero);

/// The alpha of a gray pixmap, as a pixmap of its own with the same bounds.
XPixmap NewAlphaFromGray(const XPixmap& gray);

}  // namespace inkvale
