/*
 * Forms the paths of image files from the output folder, the input's base name, a suffix and the
 * format's extension. MakeUniqueOutputPath joins these and steps around names that exist. It
 * creates nothing, so a name counts as taken only once the caller has written the file.
 */
#include "output/images/output_names.h"

#include "output/page_walk.h"
#include "platform/files.h"

namespace inkvale {
namespace {

const char* GetImageExtension(XImageFormat format) {
  // Indexed by the format's value, so the order must follow XImageFormat.
  constexpr const char* kExtensions[] = {".jpg", ".jp2", ".png", ".bmp", ".tiff", ".tiff"};
  return kExtensions[format];
}

}  // namespace

std::optional<XImageFormat> ToImageFormat(int format) {
  if (format < XFormatJpeg || format > XFormatMultiPageTiff) return std::nullopt;
  return static_cast<XImageFormat>(format);
}

std::string_view GetBaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "a.b.xps" is "a.b", and "report" stays whole.
  return fileName.substr(0, fileName.rfind('.'));
}

std::string PageSuffix(const XPage& page) { return "_Page_" + std::to_string(page.index + 1); }

std::string MakeUniqueOutputPath(const XExportJob& job, std::string_view suffix,
                                 XImageFormat format) {
  // An empty folder name must not turn into the root.
  if (job.outputPath.empty()) throw XErrOutputOpen;
  const std::string stem = (job.outputPath + '/').append(GetBaseName(job.inputPath)).append(suffix);
  std::string path = stem + GetImageExtension(format);
  const bool mayOverwrite = job.args.flags & XFlagOverwrite;
  for (int number = 1; !mayOverwrite && FileExists(path); ++number) {
    // Built from the stem each time: after "a.png" and "a 1.png" comes "a 2.png".
    path = stem + ' ' + std::to_string(number) + GetImageExtension(format);
  }
  // Needed above all when overwriting, as the loop then lets an existing path through.
  return RequireNotInput(job, path);
}

}  // namespace inkvale
