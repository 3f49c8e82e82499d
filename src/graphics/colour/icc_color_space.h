// Colours given in the ICC profile of a document.
#pragma once

#include <memory>

#include "base/bytes.h"
#include "graphics/colour/color_space.h"

namespace inkvale {

/// Converts through one transform to sRGB, built once. Without a usable profile, the first three
/// components are taken as red, green and blue.
class XICCBasedColorspace final : public XColorSpace {
 public:
  /// Keeps no reference to the bytes.
  explicit XICCBasedColorspace(XByteView profile);
  ~XICCBasedColorspace();

 private:
  XColorValues ConvertToRgb(const XColorValues& color) const override;
};

}  // namespace inkvale
