// What all drivers share: the page range, progress, cancelling, and the loop over the pages.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "interpreter/document_resources.h"
#include "interpreter/parse_context.h"
#include "output/exports.h"
#include "platform/files.h"

namespace inkvale {

/// What becomes of the pages that remain when the host cancels.
enum class XOnCancel { Stop, LeaveEmpty };

class XPageWalk {
 public:
  /// Clamps the record's range and writes it back.
  XPageWalk(const XExportJob& job, double resolution);

  const XRenderSettings& Settings() const { return settings_; }

  /// Calls `exportPage` with each page of the range, loaded for that long. A code raised while a
  /// page is loaded or exported ends that page alone: it is noted, `onFailure` gets the page (its
  /// markup may be gone), and the walk goes on with the next page, until kMaxFailedPages have
  /// failed. An output that cannot be written ends the walk: a code of XErrOutputOpen, or any code
  /// once Output() is marked refused.
  void Run(XOnCancel onCancel, const std::function<void(XPage&)>& exportPage,
           const std::function<void(XPage&)>& onFailure = nullptr);

  /// The codes of the pages, in page order; the drivers add those of their own ends.
  XFirstError& Errors() { return errors_; }

  /// For the files that the drivers write.
  XOutputHealth& Output() { return output_; }

 private:
  void Report(const XPage& page) const;

  XDocumentContext& document_;
  XProgressBlock* progress_;
  XFirstError errors_;
  XOutputHealth output_;
  XDocumentResources resources_;
  XRenderSettings settings_;
  /// Counted from 1, inclusive.
  int firstPage_ = 1;
  int lastPage_;
};

/// Returns `path`, or throws XErrOutputOpen when that is the input file.
const std::string& RequireNotInput(const XExportJob& job, const std::string& path);

/// Runs `read` on a part that the export can do without. Running out of memory is still an error.
void IgnoreDamage(const std::function<void()>& read);

}  // namespace inkvale
