// A TIFF file that takes one page after another.
#pragma once

#include <string>

#include "graphics/codecs/tiff_handle.h"
#include "graphics/codecs/write_image.h"
#include "platform/files.h"

namespace inkvale {

/// Unless Finish succeeds, the file is removed with the object. Failures throw XErrOutputOpen.
class XMultiPageTiff {
 public:
  /// Creates or replaces the file. A refusal of the file system is also marked in `health`.
  explicit XMultiPageTiff(const std::string& path, XOutputHealth* health = nullptr);

  /// `pageIndex`, from 0, and `pageCount` only label the page: the file may end after any.
  void WritePage(const XExportImage& image, int pageIndex, int pageCount);
  /// Fails when there is no page, or one could not be written.
  void Finish();

 private:
  XOutputFile file_;
  /// Null after a failure.
  XTiffHandle tiff_;
  bool hasPages_ = false;
};

}  // namespace inkvale
