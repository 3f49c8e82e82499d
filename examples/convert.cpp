// An example host: converts one document, with the options filling the fields of the record.

#include <getopt.h>
#include <inkvale/inkvale.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

/// Something the user asked for that cannot be done, in a sentence of its own.
class XRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Written by hand: a change to kOptions, to the choices or to the defaults in Run has to be
// repeated here.
constexpr const char* kHelp = R"(Usage: scripts/convert INPUT OUTPUT [options]
       scripts/convert INPUT --count

Converts an XPS or OpenXPS document. OUTPUT is a .pdf file, a .txt file, or a folder for images.

  --mode MODE            pdf, text, text16, pages (a picture of each) or images (those drawn on
                         the pages); by default taken from OUTPUT, and pages for a folder
  --format FORMAT        of images: png (default), jpeg, jp2, bmp, tiff or multi-tiff
  --pages N | N-M        one page or a range, counted from 1; all by default
  --resolution DPI       72 for PDF, which is the true page size, and 150 otherwise
  --quality 0..100       of JPEG and JPEG 2000; 90 by default
  --pdf-images METHOD    how a PDF stores opaque images: lossless (default), jpeg or jp2
  --overwrite            replace existing image files instead of numbering new ones
  --count                print the number of pages
  --help                 print this
)";

// A spelling on the command line and the library constant it stands for, held as an int so that
// one Choose serves modes, formats and compressions.
struct Choice {
  std::string_view name;
  int value;
};

// Matches the whole name and its case, so "PNG" is refused. The exception ends in main as a usage
// error.
int Choose(std::string_view name, std::initializer_list<Choice> choices) {
  for (const Choice& choice : choices) {
    if (choice.name == name) return choice.value;
  }
  throw std::invalid_argument("unknown value '" + std::string(name) + "'");
}

// Takes the text only if all of it is a number: "", "12x", " 12" and "+12" are refused, and so is
// a value too large for the type. Whether the number makes sense is left to others: "-5" passes.
template <class Number>
Number ReadNumber(std::string_view text) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc() && end == text.data() + text.size()) return number;
  throw std::invalid_argument("'" + std::string(text) + "' is not a number");
}

// Without a dash both ends read the whole text, because npos + 1 wraps to 0: "7" gives first 7 and
// last 7. "3-" and "-3" leave one end empty, which ReadNumber refuses. "3--5" reads as 3 to -5 and
// is refused later, by RequirePagesWithin.
void ReadPageRange(std::string_view text, XExportArgs& args) {
  const size_t dash = text.find('-');
  args.pageRangeKind = dash == std::string_view::npos ? XRangeSinglePage : XRangeFirstToLast;
  args.firstPage = ReadNumber<int>(text.substr(0, dash));
  args.lastPage = ReadNumber<int>(text.substr(dash + 1));
}

// Gives each code point one wchar_t, which relies on the 32 bits it has on Linux; with 16,
// characters above U+FFFF would be cut.
std::wstring ToWide(const fs::path& path) {
  const std::u32string characters = path.u32string();
  return {characters.begin(), characters.end()};
}

// Codes that call for the same advice share a sentence, and Report adds the number to tell them
// apart. A code without a case is described as a damaged container, so a new kind of error needs
// its own case here.
const char* Explain(int code) {
  switch (code) {
    case XErrFileOpen:
      return "the input file cannot be opened";
    case XErrNoStartPart:
      return "the input is not an XPS or OpenXPS document";
    case XErrPartMissing:
    case XErrPartPiecesMissing:
      return "a part of the document is missing";
    case XErrXmlSyntax:
      return "the document's markup is malformed, or too complex";
    case XErrNotFixedPage:
    case XErrResourceDictionaryRoot:
      return "a part of the document is not what it is said to be";
    case XErrPageWidthMissing:
    case XErrPageHeightMissing:
      return "a page has no size, or is too wide";
    case XErrPixmapSize:
      return "the resolution or the size of a page is unusable";
    case XErrPixmapAlloc:
    case XErrBufferAlloc:
    case XErrScanConverterAlloc:
      return "the document needs too much memory";
    case XErrImageSurface:
      return "an image is too large for a PDF";
    case XErrJp2Encode:
      return "an image cannot be encoded as JPEG 2000";
    case XErrOutputOpen:
    case XErrPngWrite:
    case XErrJpegFileOpen:
      return "the output cannot be written, or is the input";
    default:
      return "the document's ZIP container is damaged";
  }
}

// Turns a library result into an exit status: 0 stays 0 and prints nothing, anything else becomes
// 1.
int Report(int code) {
  if (code == 0) return 0;
  std::fflush(stdout);
  std::fprintf(stderr, "\nconvert: %s (%d)\n", Explain(code), code);
  return 1;
}

/// Makes a call of the library with what it prints on some failures sent to standard error, so
/// that standard output holds only what this host prints there, such as a count of pages.
template <class Call>
int CallWithItsPrintingOnStderr(Call&& call) {
  // What this host has buffered must leave before the descriptor changes, or it would end up on
  // standard error.
  std::fflush(stdout);
  // If the descriptor cannot be duplicated, the call is still made, with its printing left on
  // standard output.
  const int saved = dup(STDOUT_FILENO);
  if (saved >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  const int code = call();
  // The library's text may still be in the buffer; it has to go out while the descriptor points to
  // standard error, before the old one is restored.
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  return code;
}

// Global because ShowProgress takes no arguments and the signal handler in Convert can capture
// nothing.
XProgressBlock progress;

// The carriage return makes each report overwrite the last; Convert ends the line once the export
// is over.
void ShowProgress() {
  std::fprintf(stderr, "\rPage %d of %d", progress.currentPage, progress.pageCount);
}

/// The document's number of pages, or the result of GetFileInfo when it fails.
std::optional<int> CountPagesOf(const fs::path& input, int& code) {
  // A named string, since `info` holds only a pointer into it during the call.
  const std::wstring inputPath = ToWide(input);
  XFileInfoArgs info{.inputPath = inputPath.c_str()};
  code = CallWithItsPrintingOnStderr([&] { return GetFileInfo(&info); });
  if (code != 0) return std::nullopt;
  return info.pageCount;
}

// The count is printed after the redirection has ended, so it reaches the real standard output. On
// failure only Report prints.
int CountPages(const fs::path& input) {
  int code = 0;
  if (const std::optional<int> count = CountPagesOf(input, code)) std::printf("%d\n", *count);
  return Report(code);
}

std::string Pages(int count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

/// The library keeps a range within the document; this host says so instead of guessing.
void RequirePagesWithin(const XExportArgs& args, std::string_view asked, int pageCount) {
  const std::string option = "--pages " + std::string(asked);
  // Tested first, so that the next check needs just one bound at each end. In a document of 10
  // pages, "5-3" is empty, while "0" and "9-11" are outside.
  if (args.firstPage > args.lastPage) {
    throw XRefusal(option + " is empty; the document has " + Pages(pageCount));
  }
  if (args.firstPage < 1 || args.lastPage > pageCount) {
    throw XRefusal(option + " is outside the document, which has " + Pages(pageCount));
  }
}

void RequireOutputFolder(const fs::path& folder) {
  std::error_code error;
  // The error decides, not the returned value, which is also false when the folder already exists.
  if (fs::create_directories(folder, error), error) {
    throw XRefusal("cannot make the folder " + folder.string() + ": " + error.message());
  }
}

// Works on its own copy of the arguments, because it stores pointers to strings that live only as
// long as this call.
int Convert(XExportArgs args, const fs::path& input, const fs::path& output) {
  const bool writesImages = args.mode == XModePageImages || args.mode == XModeExtractImages;
  std::error_code error;
  // Compares the files themselves, so a link or another spelling of the input's path is caught. An
  // output that does not exist yet makes this false, and the work goes on.
  if (fs::equivalent(input, output, error)) {
    throw XRefusal("the output " + output.string() + " is the input; it would be overwritten");
  }
  // For a single file, the folder around it is made. Run passes absolute paths, so that "out.pdf"
  // too has a parent to name.
  RequireOutputFolder(writesImages ? output : output.parent_path());
  const std::wstring inputPath = ToWide(input);
  const std::wstring outputPath = ToWide(output);
  args.inputPath = inputPath.c_str();
  args.outputPath = outputPath.c_str();

  args.progress = &progress;
  // Only a terminal gets the running page number; a log would fill with carriage returns.
  if (isatty(STDERR_FILENO)) progress.callback = ShowProgress;
  // Ctrl+C now sets a flag instead of ending the process, so control comes back here and the
  // cancellation can be reported.
  std::signal(SIGINT, [](int) { progress.cancel = 1; });
  const int code = CallWithItsPrintingOnStderr([&] { return ExportToAll(&args); });
  if (progress.currentPage > 0) std::fputc('\n', stderr);
  // A failure goes before a cancellation: if both happened, the error is what gets reported.
  if (code != 0) return Report(code);
  if (progress.cancel) {
    std::fputs("convert: cancelled\n", stderr);
    // The shell's convention for a process ended by a signal: 128 + 2 = 130.
    return 128 + SIGINT;
  }
  std::fprintf(stderr, writesImages ? "The images are in %s\n" : "Wrote %s\n", output.c_str());
  return 0;
}

int Run(int argc, char** argv) {
  constexpr option kOptions[] = {
      {"mode", required_argument, nullptr, 'm'},    {"format", required_argument, nullptr, 'f'},
      {"pages", required_argument, nullptr, 'p'},   {"resolution", required_argument, nullptr, 'r'},
      {"quality", required_argument, nullptr, 'q'}, {"pdf-images", required_argument, nullptr, 'i'},
      {"overwrite", no_argument, nullptr, 'o'},     {"count", no_argument, nullptr, 'c'},
      {"help", no_argument, nullptr, 'h'},          {}};
  XExportArgs args{.imageFormat = XFormatPng, .quality = 90};
  // These two stay unset until the options are read, because their defaults depend on the output's
  // name and on the mode.
  std::optional<int> mode;
  std::optional<double> resolution;
  std::string_view pages;
  bool count = false;
  // The leading ':' keeps getopt's own messages, which start with the program's full path, away.
  for (int letter; (letter = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    switch (letter) {
      case 'm':
        mode = Choose(optarg, {{"pdf", XModePdf},
                               {"text", XModeTextUtf8},
                               {"text16", XModeTextUtf16},
                               {"pages", XModePageImages},
                               {"images", XModeExtractImages}});
        break;
      case 'f':
        args.imageFormat = Choose(optarg, {{"png", XFormatPng},
                                           {"jpeg", XFormatJpeg},
                                           {"jp2", XFormatJpeg2000},
                                           {"bmp", XFormatBmp},
                                           {"tiff", XFormatTiff},
                                           {"multi-tiff", XFormatMultiPageTiff}});
        break;
      case 'p':
        pages = optarg;
        // Parsed at once, so bad text fails here; the text itself is kept for RequirePagesWithin
        // to quote. An empty value is refused, so an empty `pages` later means that the option was
        // not given.
        ReadPageRange(pages, args);
        break;
      case 'r':
        resolution = ReadNumber<double>(optarg);
        break;
      case 'q':
        args.quality = ReadNumber<double>(optarg);
        break;
      case 'i':
        args.pdfImageCompression = Choose(optarg, {{"lossless", XPdfImagesLossless},
                                                   {"jpeg", XPdfImagesJpeg},
                                                   {"jp2", XPdfImagesJpeg2000}});
        break;
      case 'o':
        args.flags |= XFlagOverwrite;
        break;
      case 'c':
        count = true;
        break;
      case 'h':
        // Ends at once and ignores whatever follows, but a bad value before --help has already
        // been refused.
        std::fputs(kHelp, stdout);
        return 0;
      // Returned for a missing value because the option string starts with ':'; otherwise getopt
      // would return '?' as for an unknown option.
      case ':':
        throw std::invalid_argument("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default:
        throw std::invalid_argument("unknown option '" + std::string(argv[optind - 1]) + "'");
    }
  }
  // getopt_long has moved the operands behind the options, so the input is found wherever it
  // stood. With no input, this falls through to the error below.
  if (count && optind < argc) return CountPages(fs::absolute(argv[optind]));
  if (argc - optind != 2) throw std::invalid_argument("an input and an output are needed");
  const fs::path input = fs::absolute(argv[optind]);
  // The extra opening of the document is made only for --pages, and before Convert creates any
  // folder, so a refused range leaves nothing behind.
  if (!pages.empty()) {
    int code = 0;
    const std::optional<int> pageCount = CountPagesOf(input, code);
    if (!pageCount) return Report(code);
    RequirePagesWithin(args, pages, *pageCount);
  }

  const fs::path output = fs::absolute(argv[optind + 1]);
  // An explicit --mode wins over the name. The extension is compared with its case, so "out.PDF"
  // counts as a folder for images.
  args.mode = mode.value_or(output.extension() == ".pdf"   ? XModePdf
                            : output.extension() == ".txt" ? XModeTextUtf8
                                                           : XModePageImages);
  // Needs the mode settled above: an export to PDF gets 72, and text and images get 150.
  args.resolution = resolution.value_or(args.mode == XModePdf ? 72 : 150);
  return Convert(args, input, output);
}

}  // namespace

// Exit status 2 means that the request was refused, and 1 that the work failed. The two specific
// handlers must come before std::exception, which would catch both. Only a mistake in the command
// line points to --help.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "convert: %s; see --help\n", error.what());
    return 2;
  } catch (const XRefusal& error) {
    std::fprintf(stderr, "convert: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "convert: %s\n", error.what());
    return 1;
  }
}
