/* Inkvale turns XPS and OpenXPS documents into PDF, text, extracted images and page images.
 * This header is all that a host needs, in C or in C++.
 *
 * Threading:   a call does all its work, the progress callback included, on the calling thread.
 *              Make one call at a time; it needs no more than 1 MiB of stack.
 * Ownership:   records, paths and the progress block are the host's. The library keeps no pointer
 *              to them after a call, and hands out nothing that must be freed.
 * Paths:       wide strings, turned into UTF-8 whatever the locale; "/" separates folders.
 * Diagnostics: some failures also print a few words to standard output.
 */
#ifndef INKVALE_INKVALE_H
#define INKVALE_INKVALE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define INKVALE_API __attribute__((visibility("default")))
#else
#define INKVALE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What ExportToAll produces. Any other value opens the document, closes it and writes nothing. */
typedef enum XExportMode {
  XModePdf = 0,             /* one PDF file */
  XModeTextUtf8 = 2,        /* one text file, UTF-8 with a byte-order mark */
  XModeTextUtf16 = 3,       /* one text file, UTF-16LE with a byte-order mark */
  XModeExtractJpeg = 4,     /* each image that the pages draw, once, as NAME_Page_P_N.jpg */
  XModeExtractJpeg2000 = 5, /* the same as .jp2 */
  XModeExtractPng = 6,      /* the same as .png */
  XModeExtractTiff = 7,     /* the same as .tiff */
  XModeExtractBmp = 8,      /* the same as .bmp */
  XModePageImages = 10,     /* a picture of each page in `imageFormat`, as NAME_Page_P.ext */
  XModeExtractImages = 11,  /* the drawn images in `imageFormat` */
  XModeIdentify = 12 /* opens nothing; returns the version as 10000 major + 100 minor + patch */
} XExportMode;

/* The format of written images. Under any other value the pages are read and nothing is written. */
typedef enum XImageFormat {
  XFormatJpeg = 0,
  XFormatJpeg2000 = 1,
  XFormatPng = 2,
  XFormatBmp = 3,
  XFormatTiff = 4,
  XFormatMultiPageTiff = 5 /* all page images in NAME.tiff; extracted images get a file each */
} XImageFormat;

/* How `firstPage` and `lastPage` are read. Any other value means all pages. */
typedef enum XPageRangeKind {
  XRangeAllPages = 0,
  XRangeSinglePage = 1, /* `firstPage` alone */
  XRangeFirstToLast = 2
} XPageRangeKind;

/* How a PDF stores opaque images. Translucent images and masks always keep their pixels. */
typedef enum XPdfImageCompression {
  XPdfImagesLossless = 0,
  XPdfImagesJpeg = 1,
  XPdfImagesJpeg2000 = 2
} XPdfImageCompression;

/* The bits of `flags`; the others are ignored. */
typedef enum XExportFlags {
  /* Replace existing image files. Without it a new file is named "NAME 1.ext", "NAME 2.ext", ...
   * A PDF or text file is always replaced. */
  XFlagOverwrite = 1
} XExportFlags;

/* The results other than 0. When several things fail in a call, the first is the result; a page
 * that fails costs only itself, and a PDF keeps a blank page in its place. A few values have two
 * meanings. */
typedef enum XErrorCode {
  /* The package */
  XErrFileOpen = -101,           /* the input file cannot be opened */
  XErrNoStartPart = -108,        /* the input is not an XPS package */
  XErrPartMissing = -95,         /* a part that the document names is not in the package */
  XErrPartPiecesMissing = -99,   /* an interleaved part lacks its last piece */
  XErrZipEndSignature = -97,     /* damaged ZIP end record */
  XErrZipCentralDirectory = -98, /* damaged ZIP directory */
  XErrZipLocalSignature = -106,  /* damaged ZIP entry header */
  XErrZipMethod = -105,          /* an entry is neither stored nor deflated */
  XErrZip64Locator = -131,       /* damaged zip64 locator */
  XErrZip64Value = -132,         /* a ZIP count, size or offset is impossible or too large */
  XErrZip64EndSignature = -133,  /* damaged zip64 end record */
  XErrInflateInit = -102,        /* the inflater cannot be set up */
  XErrInflate = -103,            /* damaged compressed data */
  XErrInflateEnd = -104,         /* the inflater fails on release */

  /* The markup */
  XErrXmlSyntax = -111,              /* malformed XML, or markup or images past a limit */
  XErrNotFixedPage = -112,           /* a page's root is not FixedPage */
  XErrPageWidthMissing = -113,       /* a page has no Width */
  XErrPageHeightMissing = -114,      /* a page has no Height */
  XErrResourceDictionaryRoot = -191, /* a resource part's root is not ResourceDictionary */

  /* Sizes and memory */
  XErrPixmapTooWide = -114,     /* a page image would be too wide */
  XErrPixmapSize = -121,        /* an unusable resolution, or a page image without any pixels */
  XErrPixmapAlloc = -122,       /* out of memory, or beyond a limit on memory */
  XErrHashTableAlloc = -122,    /* out of memory for glyphs */
  XErrScaleBufferAlloc = -133,  /* out of memory while scaling an image */
  XErrBufferAlloc = -202,       /* out of memory for a page's text */
  XErrScanConverterAlloc = 121, /* out of memory while filling a shape */

  /* The output */
  XErrOutputOpen = -201,       /* an output cannot be created or written, or is the input file */
  XErrPngWrite = -140,         /* a PNG file cannot be created or written */
  XErrJpegFileOpen = -145,     /* a JPEG file cannot be created */
  XErrJp2Encode = 1,           /* JPEG 2000 encoding failed */
  XErrImageSurface = -134,     /* an image too large for the PDF, or a drawing it refuses */
  XErrUnknownShadeType = -132, /* a gradient of an unknown kind */

  /* These cost one image, one font or the document information, and are never a call's result. */
  XErrFontContext = -124,
  XErrImageSourceMissing = -126,
  XErrImageSourceInvalid = -127,
  XErrImageFormatUnsupported = -128,
  XErrImageFormatUnknown = -129,
  XErrFontFace = -135,
  XErrNoRelationshipsRoot = -147,
  XErrPngHeader = -159, /* to -170 */
  XErrPngTransparency = -171,
  XErrPngInflate = -172, /* to -174 */
  XErrPngChunk = -175,   /* to -180 */
  XErrPngDecode = -181,
  XErrJpegDecode = -182,
  XErrJpegComponents = -183,
  XErrJpegPixels = -184,
  XErrComInit = -301,
  XErrWicDecode = -302
} XErrorCode;

/* Progress and cancelling. The block must stay valid until the call returns. */
typedef struct XProgressBlock {
  /* Set it non-zero, from the callback, a signal handler or another thread, to stop the export.
   * The call then returns 0; a PDF keeps its remaining pages, empty. The library only reads it. */
  int32_t cancel;
  int32_t currentPage; /* written before each callback: the page just passed, counted from 1 */
  int32_t pageCount;   /* written before each callback: the pages of the whole document */
  int32_t reserved;    /* neither read nor written */
  /* Called after each page, the pages before the range included. When it is null, `currentPage`
   * and `pageCount` are not written. */
  void (*callback)(void);
} XProgressBlock;

/* The arguments of ExportToAll. The library writes only `firstPage` and `lastPage`. */
typedef struct XExportArgs {
  XProgressBlock* progress;    /* may be null: no reports, no cancelling */
  int32_t mode;                /* an XExportMode */
  int32_t pdfImageCompression; /* an XPdfImageCompression */
  /* The range, counted from 1 and inclusive. A first page past the end becomes 1 and a last page
   * past the end becomes the last; the range that was used is written back. */
  int32_t firstPage;
  int32_t lastPage;
  uint32_t flags;        /* XExportFlags */
  int32_t pageRangeKind; /* an XPageRangeKind */
  int32_t imageFormat;   /* an XImageFormat, for XModePageImages and XModeExtractImages */
  double quality;        /* 0 to 100, for JPEG and JPEG 2000 */
  /* Dots per inch, positive and finite; image extraction ignores it. A PDF has one point for each
   * dot, so 72 gives the true page size. */
  double resolution;
  /* The XPS or OpenXPS file. The NAME of image files is its file name without its last
   * extension: "a.b.xps" gives "a.b". */
  const wchar_t* inputPath;
  const wchar_t* outputPath; /* the PDF or text file, or an existing folder for images */
} XExportArgs;

/* The arguments of GetFileInfo. */
typedef struct XFileInfoArgs {
  const wchar_t* inputPath; /* the XPS or OpenXPS file */
  int32_t pageCount;        /* always written: the pages found, also when opening fails */
} XFileInfoArgs;

/* Converts a document. `args` must not be null. Returns 0 or an XErrorCode. An image or a font
 * that cannot be read is left out, and the result stays 0; one that the call's memory cannot hold
 * is left out with -122. An output file that the file system refuses, for want of room or rights
 * or for a missing folder, ends the call at once. */
INKVALE_API int32_t ExportToAll(XExportArgs* args);

/* Counts the pages of a document. `args` must not be null. Returns 0 or an XErrorCode. */
INKVALE_API int32_t GetFileInfo(XFileInfoArgs* args);

#ifdef __cplusplus
}
#endif

/* With four-byte pointers the records have a fixed layout, which hosts in other languages rely on.
 */
#if UINTPTR_MAX == 0xFFFFFFFF && (defined(__cplusplus) || __STDC_VERSION__ >= 201112L)
#ifdef __cplusplus
#define INKVALE_LAYOUT(condition) static_assert(condition, #condition)
#else
#define INKVALE_LAYOUT(condition) _Static_assert(condition, #condition)
#endif
INKVALE_LAYOUT(offsetof(XProgressBlock, cancel) == 0);
INKVALE_LAYOUT(offsetof(XProgressBlock, currentPage) == 4);
INKVALE_LAYOUT(offsetof(XProgressBlock, pageCount) == 8);
INKVALE_LAYOUT(offsetof(XProgressBlock, reserved) == 12);
INKVALE_LAYOUT(offsetof(XProgressBlock, callback) == 16);
INKVALE_LAYOUT(sizeof(XProgressBlock) == 20);
INKVALE_LAYOUT(offsetof(XExportArgs, progress) == 0);
INKVALE_LAYOUT(offsetof(XExportArgs, mode) == 4);
INKVALE_LAYOUT(offsetof(XExportArgs, pdfImageCompression) == 8);
INKVALE_LAYOUT(offsetof(XExportArgs, firstPage) == 12);
INKVALE_LAYOUT(offsetof(XExportArgs, lastPage) == 16);
INKVALE_LAYOUT(offsetof(XExportArgs, flags) == 20);
INKVALE_LAYOUT(offsetof(XExportArgs, pageRangeKind) == 24);
INKVALE_LAYOUT(offsetof(XExportArgs, imageFormat) == 28);
INKVALE_LAYOUT(offsetof(XExportArgs, quality) == 32);
INKVALE_LAYOUT(offsetof(XExportArgs, resolution) == 40);
INKVALE_LAYOUT(offsetof(XExportArgs, inputPath) == 48);
INKVALE_LAYOUT(offsetof(XExportArgs, outputPath) == 52);
INKVALE_LAYOUT(sizeof(XExportArgs) == 56);
INKVALE_LAYOUT(offsetof(XFileInfoArgs, inputPath) == 0);
INKVALE_LAYOUT(offsetof(XFileInfoArgs, pageCount) == 4);
INKVALE_LAYOUT(sizeof(XFileInfoArgs) == 8);
#undef INKVALE_LAYOUT
#endif

#endif /* INKVALE_INKVALE_H */
