// Colours given in the ICC profile of a document.
#pragma once

#include <memory>

#include "base/bytes.h"
#include "graphics/colour/color_space.h"

namespace inkvale {

class XSrgbTransform;

/// Converts through one transform to sRGB, built once. Without a usable profile, the first three
/// components are taken as red, green and blue.
class XICCBasedColorspace final : public XColorSpace {
 public:
  /// Keeps no reference to the bytes.
  explicit XICCBasedColorspace(XByteView profile);
  ~XICCBasedColorspace();

 private:
  explicit XICCBasedColorspace(std::unique_ptr<const XSrgbTransform> transform);

  XColorValues ConvertToRgb(const XColorValues& color) const override;

  std::unique_ptr<const XSrgbTransform> transform_;
};

}  // namespace inkvale
