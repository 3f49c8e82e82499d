#include "graphics/fonts/freetype_face.h"

#include <utility>

#include "base/error.h"

namespace inkvale {

XFreeTypeLibrary::XFreeTypeLibrary() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw XErrFontContext;
  library_.reset(library);
}

XFreeTypeFace::XFreeTypeFace(std::shared_ptr<const XFreeTypeLibrary> library,
                             std::shared_ptr<const XBytes> file, int faceIndex)
    : library_(std::move(library)), file_(std::move(file)), faceIndex_(faceIndex) {
  // FreeType takes a negative index as a question about the file, not as a request for a face.
  FT_Face face = nullptr;
  if (faceIndex < 0 || FT_New_Memory_Face(library_->Get(), file_->data(),
                                          static_cast<FT_Long>(file_->size()), faceIndex, &face)) {
    throw XErrFontFace;
  }
  face_.reset(face);
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) throw XErrFontFace;
}

XFreeTypeFace XFreeTypeFace::Reopen() const {
  return {std::make_shared<XFreeTypeLibrary>(), file_, faceIndex_};
}

}  // namespace inkvale
