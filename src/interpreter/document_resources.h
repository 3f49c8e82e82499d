// The fonts, images and colour profiles that pages name, loaded once and shared between them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.h"
#include "base/memory_budget.h"
#include "base/page_cache.h"
#include "base/work_budget.h"
#include "graphics/codecs/decode_image.h"
#include "graphics/colour/icc_color_space.h"
#include "graphics/fonts/font.h"
#include "graphics/image.h"
#include "package/document_context.h"

namespace inkvale {

/// Lives for one export. All names are resolved part names.
class XDocumentResources {
 public:
  explicit XDocumentResources(XDocumentContext& document) : document_(document) {}

  XDocumentContext& Document() { return document_; }

  /// `uri` may end in "#" and the index of a face. Null when the font cannot be read, or when the
  /// page has spent its allowance for failed loads; otherwise valid as long as this object. A font
  /// left out for want of memory, past kMaxFontBytes or the call's budget, notes XErrPixmapAlloc in
  /// `errors` and costs only the runs that use it.
  XFont* FindFont(std::string_view uri, XFontStyle style, XFirstError& errors);

  /// A DeviceGray or DeviceRGB image, DeviceBGR where the request asks for it, or null when it
  /// cannot be read, or when the page has spent its allowance for failed loads. An image left out
  /// for want of memory notes XErrPixmapAlloc in `errors`.
  std::shared_ptr<const XImage> FindImage(const std::string& name, bool allowJpegXr,
                                          const XImageRequest& request, XWorkBudget& budget,
                                          XFirstError& errors);

  /// Valid until the next call. A part that cannot be read converts as a profile that cannot be
  /// opened, and its code goes to `errors`.
  const XColorSpace& FindColorProfile(const std::string& name, XWorkBudget& budget,
                                      XFirstError& errors);

  /// Lets go of the images that the next page is unlikely to need, and renews the allowance.
  void EndPage() {
    images_.EndPage();
    failedLoads_ = 0;
  }

 private:
  std::unique_ptr<XFont> LoadFont(std::string_view name, int faceIndex, XFontStyle style);
  std::shared_ptr<const XBytes> ReadFontFile(std::string_view name);
  /// Throws XErrPixmapAlloc when the fonts would hold more than kMaxFontBytes with `bytes` more.
  void CheckFontBytes(int64_t bytes) const;

  XDocumentContext& document_;
  std::shared_ptr<const XFreeTypeLibrary> freeType_;
  // Keys are PartNameKeys, which every spelling of a part shares. What could not be loaded is
  // remembered as null.
  std::unordered_map<std::string, std::shared_ptr<const XBytes>> fontFiles_;
  std::unordered_map<std::string, std::unique_ptr<XFont>> fonts_;
  /// The last font asked for, as it was asked for: most runs of text name the font of the run
  /// before them.
  struct LastFont {
    std::string uri;
    XFontStyle style;
    XFont* font;
  };
  std::optional<LastFont> lastFont_;
  /// The font files and what each font holds, for kMaxFontBytes.
  int64_t fontBytes_ = 0;
  /// The font files, drawn from the call's budget; each font charges what it holds itself.
  XMemoryCharge fileCharge_;
  struct XCachedImage {
    std::shared_ptr<const XImage> image;
    /// Decoded for a device that asked for every pixel: as fine as the device's bound lets it be,
    /// and decoded again it would be no finer.
    bool isWhole;
  };
  XPageCache<XCachedImage> images_;
  std::unordered_map<std::string, XICCBasedColorspace> profiles_;
  /// Images and fonts of this page that were read and proved unreadable: kMaxFailedLoadsPerPage.
  int failedLoads_ = 0;
};

}  // namespace inkvale
