/*
 * Opens libtiff over the caller's functions, with the message handlers and the allocation limit
 * set in options for this handle alone, so that other users of libtiff in the process are
 * unaffected.
 */
#include "graphics/codecs/tiff_handle.h"

#include <cstdarg>

#include "base/error.h"

namespace inkvale {
namespace {

/// A result other than 0 keeps the message from the process-wide handlers.
int DropMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

XTiffHandle OpenTiff(const XTiffClient& file, const char* mode, int64_t maxAllocationBytes) {
  const XHandle<TIFFOpenOptions, TIFFOpenOptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) throw XErrPixmapAlloc;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), DropMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), DropMessage, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxAllocationBytes);
  // TIFFClose calls this last. The client stays the caller's, and must outlive the handle, since
  // closing can still write through it.
  const TIFFCloseProc leaveOpen = [](thandle_t) { return 0; };
  return XTiffHandle(TIFFClientOpenExt("image", mode, file.client, file.read, file.write, file.seek,
                                       leaveOpen, file.size, file.map, nullptr, options.get()));
}

}  // namespace inkvale
