// Exports a picture of each page.

#include <optional>
#include "graphics/codecs/tiff_writer.h"

#include "graphics/codecs/write_image.h"
#include "interpreter/render_page.h"
#include "output/exports.h"
#include "output/images/output_names.h"
#include "output/page_walk.h"

namespace inkvale {

// Draws each page of the range into one pixmap and writes it to its own file, or into a shared
// TIFF that is finished after the walk.
void ExportPageImages(const XExportJob& job) {
  XPageWalk walk(job, job.args.resolution);
  const std::optional<XImageFormat> format = ToImageFormat(job.args.imageFormat);
  const int pageCount = job.document.PageCount();
  std::optional<XMultiPageTiff> allPages;
  // One for every page, so that its memory is not faulted in afresh for each.
  std::optional<XPixmap> pixmap;

  const auto exportPage = [&](XPage& page) {
    RenderPageToPixmap(page, walk.Settings(), pixmap);
    if (!format) return;
    const XExportImage image{*pixmap, job.args.quality};
    if (format != XFormatMultiPageTiff) {
      WriteImageFile(image, *format, MakeUniqueOutputPath(job, PageSuffix(page), *format),
                     &walk.Output());
    } else if (pageCount == 1) {
      // The count is the document's, not the range's: one page out of ten still takes the branch
      // below.
      WriteImageFile(image, XFormatTiff, MakeUniqueOutputPath(job, "", *format), &walk.Output());
    } else {
      // Made at the first page that renders, so a walk without one has nothing to finish.
      if (!allPages) allPages.emplace(MakeUniqueOutputPath(job, "", *format), &walk.Output());
      allPages->WritePage(image, page.index, pageCount);
    }
  };

  walk.Run(XOnCancel::Stop, exportPage);
  XFirstError& error = walk.Errors();
  // Runs after failed or cancelled pages too, so that the pages already written are completed.
  if (allPages) error.Try([&] { allPages->Finish(); });
  error.ThrowIfAny();
}

}  // namespace inkvale
