// An image of the document, as the devices receive it.
#pragma once

#include <string>
#include <utility>

#include "graphics/pixmap.h"

namespace inkvale {

/// A decoded image part of at least one pixel, in any device colour space.
class XImage {
 public:
  XImage(std::string name, XPixmap pixmap) : name_(std::move(name)), pixmap_(std::move(pixmap)) {}

  /// The name of its part, by which a device knows an image that it has met before.
  const std::string& Name() const { return name_; }
  const XPixmap& GetPixmap() const { return pixmap_; }

  /// Width and height in 1/96 inch.
  XPoint Size() const {
    return {pixmap_.Width() * kUnitsPerInch / pixmap_.Resolution().x,
            pixmap_.Height() * kUnitsPerInch / pixmap_.Resolution().y};
  }

 private:
  std::string name_;
  XPixmap pixmap_;
};

}  // namespace inkvale
