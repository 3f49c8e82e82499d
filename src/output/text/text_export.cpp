// Exports the text of the pages.

#include "interpreter/render_page.h"
#include "output/exports.h"
#include "output/page_walk.h"
#include "output/text/text_device.h"
#include "package/core_properties.h"
#include "platform/files.h"

namespace inkvale {

void ExportText(const XExportJob& job, XTextEncoding encoding) {
  XPageWalk walk(job, job.args.resolution);
  XOutputFile file(RequireNotInput(job, job.outputPath));
  file.Write(AsBytes(ByteOrderMark(encoding)));

  walk.Run(XOnCancel::Stop, [&](XPage& page) {
    XTextExtractionContext device;
    RenderPage(page, device, walk.Settings());
    file.Write(AsBytes(device.Finish().ToBuffer(encoding)));
  });
  XFirstError& error = walk.Errors();
  // The text has no use for them; reading them prints what is wrong with them.
  error.Try([&] { IgnoreDamage([&] { ReadCoreProperties(job.document); }); });
  error.Try([&] { file.Finish(); });
  error.ThrowIfAny();
}

}  // namespace inkvale
