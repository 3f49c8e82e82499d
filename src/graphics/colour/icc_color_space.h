// Colours given in the ICC profile of a document.
#pragma once

#include <memory>

#include "base/bytes.h"
#include "base/memory_budget.h"
#include "graphics/colour/color_space.h"

namespace inkvale {

class XSrgbTransform;

/// Converts through one transform to sRGB, built once. Without a usable profile, the first three
/// components are taken as red, green and blue.
class XICCBasedColorspace final : public XColorSpace {
 public:
  /// Keeps no reference to the bytes. Charges the call's memory budget for what LittleCMS takes
  /// while it builds the transform and what the transform then holds; throws XErrPixmapAlloc when
  /// that is not left.
  explicit XICCBasedColorspace(XByteView profile);
  ~XICCBasedColorspace();

 private:
  XICCBasedColorspace(XMemoryCharge charge, XByteView profile);
  XICCBasedColorspace(XMemoryCharge charge, std::unique_ptr<const XSrgbTransform> transform);

  XColorValues ConvertToRgb(const XColorValues& color) const override;

  XMemoryCharge charge_;
  std::unique_ptr<const XSrgbTransform> transform_;
};

}  // namespace inkvale
