// Opening libtiff on our own input and output.
#pragma once

#include <tiffio.h>

#include <cstdint>

#include "base/bytes.h"

namespace inkvale {

using XTiffHandle = XHandle<TIFF, TIFFClose>;

/// How libtiff reaches a file. Each function receives `client`, and none may throw.
struct XTiffClient {
  void* client;
  TIFFReadWriteProc read;
  TIFFReadWriteProc write;
  TIFFSeekProc seek;
  TIFFSizeProc size;
  /// May be null.
  TIFFMapFileProc map;
};

/// Opens a file whose messages go nowhere, leaving the host's own handlers alone, and which makes
/// no allocation beyond `maxAllocationBytes` unless that is 0. Gives null on failure.
XTiffHandle OpenTiff(const XTiffClient& file, const char* mode, int64_t maxAllocationBytes = 0);

}  // namespace inkvale
