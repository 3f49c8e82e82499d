// The resolution that a JPEG file gives in its Exif data.
#pragma once

#include "base/bytes.h"

namespace inkvale {

/// In dots per inch; 0 for an axis that has none.
struct XExifResolution {
  double x = 0, y = 0;
};

/// The 72 that cameras write for "unknown" counts as none.
XExifResolution ProbeImageResolution(XByteView jpeg);

}  // namespace inkvale
