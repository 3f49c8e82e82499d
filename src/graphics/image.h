// An image of the document, as the devices receive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/memory_budget.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// A decoded image part of at least one pixel, in any device colour space. Its pixels are charged
/// to the call's memory for as long as it lives. One that is shared can be kept by a device that
/// shows its pixels where they are.
class XImage : public std::enable_shared_from_this<XImage> {
 public:
  /// `isReduced` says that the image has fewer pixels than its file, which a device that draws it
  /// larger might need. Throws XErrPixmapAlloc when the call has no memory left for the pixels.
  XImage(std::string name, XPixmap pixmap, bool isReduced = false)
      : name_(std::move(name)),
        pixmap_(std::move(pixmap)),
        charge_(static_cast<int64_t>(pixmap_.Samples().size())),
        isReduced_(isReduced) {}

  /// The key of its part (PartNameKey), by which a device knows an image that it has met before
  /// under any spelling of its name.
  const std::string& Name() const { return name_; }
  const XPixmap& GetPixmap() const { return pixmap_; }
  bool IsReduced() const { return isReduced_; }

  /// Width and height in 1/96 inch.
  XPoint Size() const {
    return {pixmap_.Width() * kUnitsPerInch / pixmap_.Resolution().x,
            pixmap_.Height() * kUnitsPerInch / pixmap_.Resolution().y};
  }

  /// Whether it has a pixel for each device pixel at `scale`, in device pixels per 1/96 inch.
  bool IsFineEnoughFor(XPoint scale) const {
    if (!isReduced_) return true;
    return scale.x > 0 && scale.y > 0 && scale.x * kUnitsPerInch <= pixmap_.Resolution().x &&
           scale.y * kUnitsPerInch <= pixmap_.Resolution().y;
  }

 private:
  std::string name_;
  XPixmap pixmap_;
  XMemoryCharge charge_;
  bool isReduced_;
};

}  // namespace inkvale
