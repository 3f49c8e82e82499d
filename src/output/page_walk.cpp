/*
 * Settles which pages an export covers and takes each one through loading, export and release. The
 * constructor fixes the range, and Run then walks the document in order. Codes gather in errors_
 * for the driver to throw at its end, while output_ tells Run when going on is pointless.
 */
#include "output/page_walk.h"

#include <algorithm>
#include <optional>

#include "base/limits.h"
#include "platform/files.h"

namespace inkvale {

XPageWalk::XPageWalk(const XExportJob& job, double resolution)
    : document_(job.document),
      progress_(job.args.progress),
      resources_(document_),
      settings_{resources_, errors_, resolution, progress_},
      lastPage_(document_.PageCount()) {
  XExportArgs& args = job.args;
  const int pageCount = document_.PageCount();
  if (args.pageRangeKind == XRangeSinglePage || args.pageRangeKind == XRangeFirstToLast) {
    // A start past the end falls back to page 1: of 10 pages, 12 to 20 becomes 1 to 10, and page
    // 12 alone becomes page 1.
    firstPage_ = args.firstPage > pageCount ? 1 : args.firstPage;
    lastPage_ =
        args.pageRangeKind == XRangeSinglePage ? firstPage_ : std::min(args.lastPage, pageCount);
  }
  args.firstPage = firstPage_;
  args.lastPage = lastPage_;
}

void XPageWalk::Run(XOnCancel onCancel, const std::function<void(XPage&)>& exportPage,
                    const std::function<void(XPage&)>& onFailure) {
  int failedPages = 0;
  for (XPage& page : document_.Pages()) {
    if (onCancel == XOnCancel::Stop && settings_.IsCancelled()) return;
    if (const int number = page.index + 1; number >= firstPage_) {
      if (number > lastPage_) return;
      const std::optional<XErrorCode> code = CatchError([&] {
        page.LoadHeader(document_.Archive());
        exportPage(page);
      });
      // CatchError has returned by now, so a failed page is released as well, and onFailure gets
      // it in that state.
      page.Release();
      resources_.EndPage();
      if (code) {
        errors_.Note(*code);
        // An output that cannot be written fails every page alike.
        if (*code == XErrOutputOpen || output_.refused) return;
        if (onFailure) errors_.Try([&] { onFailure(page); });
        if (++failedPages == kMaxFailedPages) return;
      }
    }
    // Pages before the range are reported too.
    Report(page);
  }
}

void XPageWalk::Report(const XPage& page) const {
  if (!progress_ || !progress_->callback) return;
  progress_->currentPage = page.index + 1;
  progress_->pageCount = document_.PageCount();
  progress_->callback();
}

const std::string& RequireNotInput(const XExportJob& job, const std::string& path) {
  if (IsSameFile(job.inputPath, path)) throw XErrOutputOpen;
  return path;
}

void IgnoreDamage(const std::function<void()>& read) {
  try {
    read();
  } catch (XErrorCode code) {
    // Exceptions of other types, such as std::bad_alloc, are not caught here at all.
    if (code == XErrInflateInit) throw;
  }
}

}  // namespace inkvale
