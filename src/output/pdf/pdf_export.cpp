// Exports the pages as a PDF. cairo writes them into a nameless file, and a second pass copies that
// to the output with the links, destinations, outline and information added.

#include <cairo-pdf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/render_page.h"
#include "output/exports.h"
#include "output/page_walk.h"
#include "output/pdf/cairo_device.h"
#include "output/pdf/structure/pdf_rewriter.h"
#include "package/core_properties.h"
#include "package/outline.h"
#include "platform/files.h"

namespace inkvale {
namespace {

constexpr std::string_view kProducer = "Vantrel PDF Engine v1.0";

/// Gathers the many tiny writes that cairo makes.
class XCairoSink {
 public:
  explicit XCairoSink(const std::string& outputPath) : file_(XFile::CreateScratch(outputPath)) {
    if (!file_) throw XErrOutputOpen;
    buffer_.reserve(kBufferSize);
  }

  /// A failure is kept for the end of the page: cairo does not clean up well after an error of its
  /// stream.
  static cairo_status_t Write(void* sink, const unsigned char* data, unsigned length) noexcept {
    auto& self = *static_cast<XCairoSink*>(sink);
    if (self.buffer_.size() + length > kBufferSize) self.Flush();
    if (length > kBufferSize) {
      self.failed_ = self.failed_ || !self.file_->Write({data, length});
    } else {
      self.buffer_.insert(self.buffer_.end(), data, data + length);
    }
    return CAIRO_STATUS_SUCCESS;
  }

  /// Writes what a page left, so that an output that cannot take it ends the export there.
  void EndPage() {
    Flush();
    if (failed_) throw XErrOutputOpen;
  }

  const XFile& Finish() {
    EndPage();
    return *file_;
  }

 private:
  static constexpr size_t kBufferSize = 64 * size_t{1024};

  void Flush() noexcept {
    failed_ = failed_ || !file_->Write(buffer_);
    buffer_.clear();
  }

  std::optional<XFile> file_;
  XBytes buffer_;
  bool failed_ = false;
};

std::string FormatPdfDate(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  std::array<char, 80> text;
  std::snprintf(text.data(), text.size(), "D:%04d%02d%02d%02d%02d%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text.data();
}

/// A page without a size, or of one beyond all use, still gets a box that readers accept.
double PageSide(double points) {
  return points > 0 ? std::clamp(points, 0.001, kLargestCairoCoordinate) : 1;
}

/// One PDF file, from its first page on.
class XPdfDocument {
 public:
  XPdfDocument(const XExportJob& job, int firstPageIndex)
      : output_(RequireNotInput(job, job.outputPath)),
        sink_(job.outputPath),
        firstPageIndex_(firstPageIndex),
        images_(job.args.pdfImageCompression, job.args.quality),
        surface_(cairo_pdf_surface_create_for_stream(XCairoSink::Write, &sink_, 1, 1)) {}

  /// A page that fails leaves nothing behind; AddBlankPage then keeps its place.
  void AddPage(XPage& page, const XRenderSettings& settings) {
    BeginPage(page.GetBounds(settings.resolution));
    try {
      XCairoDrawingContext device(surface_.get(), fonts_, images_, structure_);
      RenderPage(page, device, settings);
      AddNamedDestinations(page);
      AddPageLinks(page);
      device.ShowPage();
    } catch (...) {
      DiscardPage();
      throw;
    }
    images_.EndPage();
    sink_.EndPage();
  }

  /// Stands for a page that failed, so that the pages after it keep their numbers and the names
  /// on it still lead there. It has the page's size, or the last page's when it has none.
  void AddBlankPage(const XPage& page, double resolution) {
    const XRect bounds = page.GetBounds(resolution);
    BeginPage(bounds.x1 > 0 && bounds.y1 > 0 ? bounds : lastPageBounds_);
    for (const XLinkTarget& target : page.targets) {
      structure_.AddNamedDestination(target.name, {});
    }
    cairo_surface_show_page(surface_.get());
    sink_.EndPage();
  }

  void SetPdfOutline(std::vector<XOutlineNode> outline) {
    std::vector<XPdfOutlineItem> items;
    items.reserve(outline.size());
    for (XOutlineNode& node : outline) {
      XNamedDestination& destination = node.destination;
      items.push_back({std::move(node.title),
                       node.depth,
                       std::move(destination.name),
                       {destination.pageIndex - firstPageIndex_, destination.bounds.TopLeft()}});
    }
    structure_.SetOutline(std::move(items));
  }

  void WritePdfMetadata(const XCoreProperties& properties) {
    const auto addIfPresent = [&](XPdfInfoKey key, const std::string& text) {
      if (!text.empty()) structure_.AddInfoEntry(key, text);
    };
    addIfPresent(XPdfInfoKey::Title, properties.title);
    addIfPresent(XPdfInfoKey::Creator, properties.creator);
    addIfPresent(XPdfInfoKey::Subject, properties.subject);
    addIfPresent(XPdfInfoKey::Keywords, properties.keywords);
    const std::string now = FormatPdfDate(std::time(nullptr));
    structure_.AddInfoEntry(XPdfInfoKey::CreationDate, now);
    structure_.AddInfoEntry(XPdfInfoKey::ModDate, now);
    structure_.AddInfoEntry(XPdfInfoKey::Producer, kProducer);
  }

  void Finish() {
    cairo_surface_finish(surface_.get());
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) throw XErrOutputOpen;
    WritePdfWithStructure(sink_.Finish(), structure_, output_);
    output_.Finish();
  }

 private:
  /// A link target that no element bears leads to the top of its page.
  void AddNamedDestinations(const XPage& page) {
    for (const XLinkTarget& target : page.targets) {
      if (!target.placed) structure_.AddNamedDestination(target.name, {});
    }
  }

  /// The last link comes first.
  void AddPageLinks(const XPage& page) {
    for (size_t i = page.links.size(); i-- > 0;) {
      const XPageLink& link = page.links[i];
      if (const auto* named = std::get_if<XNamedDestination>(&link.destination)) {
        structure_.AddGoToLink(link.bounds, named->name);
      } else if (const auto* address = std::get_if<XURIDestination>(&link.destination)) {
        structure_.AddUriLink(link.bounds, address->uri);
      } else if (const auto* place = std::get_if<XGotoDestination>(&link.destination)) {
        structure_.AddGoToLink(link.bounds,
                               {place->pageIndex - firstPageIndex_, place->bounds.TopLeft()});
      }
    }
  }

  void BeginPage(const XRect& bounds) {
    cairo_pdf_surface_set_size(surface_.get(), PageSide(bounds.x1), PageSide(bounds.y1));
    structure_.BeginPage(PageSide(bounds.y1));
    lastPageBounds_ = bounds;
  }

  /// cairo writes no page for a surface that was cleared, unless it is shown or the file would
  /// have none.
  void DiscardPage() {
    const XCairoContext cairo(cairo_create(surface_.get()));
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo.get());
    structure_.DiscardPage();
  }

  XOutputFile output_;
  XCairoSink sink_;
  int firstPageIndex_;
  XRect lastPageBounds_;
  XPdfStructure structure_;
  XCairoFonts fonts_;
  XCairoImages images_;
  /// Last, because it uses the others until it is destroyed.
  XCairoSurface surface_;
};

}  // namespace

void ExportPdf(const XExportJob& job) {
  XPageWalk walk(job, job.args.resolution);
  std::optional<XPdfDocument> pdf;
  const auto open = [&](const XPage& page) {
    if (!pdf) pdf.emplace(job, page.index);
  };
  walk.Run(
      XOnCancel::LeaveEmpty,
      [&](XPage& page) {
        open(page);
        pdf->AddPage(page, walk.Settings());
      },
      [&](XPage& page) {
        open(page);
        pdf->AddBlankPage(page, walk.Settings().resolution);
      });
  XFirstError& error = walk.Errors();
  if (!pdf) return error.ThrowIfAny();
  error.Try([&] {
    IgnoreDamage([&] { pdf->SetPdfOutline(LoadOutline(job.document)); });
    IgnoreDamage([&] {
      if (const auto properties = ReadCoreProperties(job.document)) {
        pdf->WritePdfMetadata(*properties);
      }
    });
  });
  error.Try([&] { pdf->Finish(); });
  error.ThrowIfAny();
}

}  // namespace inkvale
