// Exports the images that the pages draw.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "graphics/codecs/codec_costs.h"
#include "graphics/codecs/write_image.h"
#include "graphics/colour/convert_pixmap.h"
#include "interpreter/render_page.h"
#include "output/exports.h"
#include "output/images/output_names.h"
#include "output/page_walk.h"

namespace inkvale {
namespace {

/// Writes each image part to a file the first time that it is drawn, and ignores all else.
class XImageExtractorDrawingContext final : public XDrawingContext {
 public:
  XImageExtractorDrawingContext(const XExportJob& job, std::optional<XImageFormat> format,
                                XPageWalk& walk)
      : job_(job), format_(format), walk_(walk) {}

  void BeginPage(const XPage& page) {
    pageSuffix_ = PageSuffix(page);
    imagesOnPage_ = 0;
  }

  /// An image is written as its file has it.
  bool TakesReducedImages() const override { return false; }

  bool WantsImage(std::string_view partName) const override {
    return format_ && !savedNames_.contains(std::string(partName));
  }

  double ImageEncodingCost() const override {
    return format_ == XFormatJpeg2000 ? codec_cost::kJp2Pixel : codec_cost::kPixel;
  }

  /// An image that cannot be written is noted and passed over, unless the file system refuses
  /// the output, which ends the walk.
  void FillImage(const XImage& image, const XMatrix&, double) override {
    if (!savedNames_.insert(image.Name()).second) return;
    const std::optional<XErrorCode> code = CatchError([&] {
      const XPixmap& pixmap = image.GetPixmap();
      if (pixmap.ColorSpace() == &GetDeviceRgb()) return SaveImage(pixmap);
      SaveImage(ConvertPixmap(pixmap, GetDeviceRgb()));
    });
    if (code && walk_.Output().refused) throw XErrorCode{*code};
    if (code) walk_.Errors().Note(*code);
  }

 private:
  void SaveImage(const XPixmap& pixmap) {
    const std::string suffix = pageSuffix_ + '_' + std::to_string(++imagesOnPage_);
    WriteImageFile({pixmap, job_.args.quality}, *format_,
                   MakeUniqueOutputPath(job_, suffix, *format_), &walk_.Output());
  }

  const XExportJob& job_;
  std::optional<XImageFormat> format_;
  XPageWalk& walk_;
  std::unordered_set<std::string> savedNames_;
  std::string pageSuffix_;
  int imagesOnPage_ = 0;
};

}  // namespace

void ExtractImages(const XExportJob& job, int format) {
  XPageWalk walk(job, kUnitsPerInch);
  XImageExtractorDrawingContext device(job, ToImageFormat(format), walk);
  walk.Run(XOnCancel::Stop, [&](XPage& page) {
    device.BeginPage(page);
    RenderPage(page, device, walk.Settings());
  });
  walk.Errors().ThrowIfAny();
}

}  // namespace inkvale
