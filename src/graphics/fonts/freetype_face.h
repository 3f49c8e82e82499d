// A FreeType face together with everything that it reads.
#pragma once

#include <ft2build.h>

#include <cstddef>
#include <memory>
#include FT_FREETYPE_H

#include "base/bytes.h"

namespace inkvale {

/// A started FreeType, shut down with its last holder.
class XFreeTypeLibrary {
 public:
  /// Throws XErrFontContext.
  XFreeTypeLibrary();

  FT_Library Get() const { return library_.get(); }

 private:
  XHandle<FT_LibraryRec_, FT_Done_FreeType> library_;
};

/// A scalable face of a font file in memory. It keeps the file and the library alive.
class XFreeTypeFace {
 public:
  /// Throws XErrFontFace when the file has no such face, or the face has no outlines.
  XFreeTypeFace(std::shared_ptr<const XFreeTypeLibrary> library, std::shared_ptr<const XBytes> file,
                int faceIndex);

  /// The same face again, on a library of its own, for a holder that may outlive the call.
  XFreeTypeFace Reopen() const;

  FT_Face Get() const { return face_.get(); }
  size_t FileBytes() const { return file_->size(); }
  FT_Face operator->() const { return face_.get(); }

 private:
  std::shared_ptr<const XFreeTypeLibrary> library_;
  std::shared_ptr<const XBytes> file_;
  int faceIndex_;
  XHandle<FT_FaceRec_, FT_Done_Face> face_;
};

}  // namespace inkvale
