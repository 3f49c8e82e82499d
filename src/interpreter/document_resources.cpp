#include "interpreter/document_resources.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/limits.h"
#include "base/numbers.h"
#include "graphics/codecs/decode_image.h"
#include "graphics/colour/convert_pixmap.h"
#include "interpreter/work_costs.h"
#include "package/uri.h"

namespace inkvale {
namespace {

/// Undoes the font obfuscation of ECMA-388: the first 32 bytes are masked with the GUID that is the
/// file's name, back to front.
void DeobfuscateFont(std::string_view partName, XBytes& font) {
  std::array<uint8_t, 16> key{};
  size_t digitCount = 0;
  // The file's name follows the last "/", if there is one.
  for (const char c : partName.substr(partName.rfind('/') + 1)) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || digitCount == 2 * key.size()) continue;
    uint8_t& byte = key[digitCount++ / 2];
    byte = static_cast<uint8_t>(byte << 4 | digit);
  }
  if (digitCount < 2 * key.size() || font.size() < 2 * key.size()) return;
  for (size_t i = 0; i < 2 * key.size(); ++i) font[i] ^= key[key.size() - 1 - i % key.size()];
}

bool IsObfuscatedFont(std::string_view partNameKey) {
  return partNameKey.find(".odttf") != std::string_view::npos;
}

/// Runs `load`, which gives a pointer; a failure gives null. A part that was there and proved
/// unreadable is counted in `failures`; one left out for want of memory, or of the call's allowance
/// for the work of images (XErrXmlSyntax, which nothing else that loads throws), goes to `errors`,
/// for the call then has lost content. A part that is missing, a format that is refused before it
/// is decoded, or an image past that allowance, which is spent before the work, costs nothing and
/// does not count.
template <class Load>
auto TryLoading(int& failures, XFirstError& errors, Load load) {
  decltype(load()) loaded;
  const std::optional<XErrorCode> code = CatchError([&] { loaded = load(); });
  if (code && (*code == XErrPixmapAlloc || *code == XErrXmlSyntax)) errors.Note(*code);
  const bool costsNothing = code && (*code == XErrPartMissing || *code == XErrPartPiecesMissing ||
                                     *code == XErrImageFormatUnsupported || *code == XErrXmlSyntax);
  if (!loaded && !costsNothing) ++failures;
  return loaded;
}

std::shared_ptr<const XImage> LoadImage(std::string name, XByteView part, bool allowJpegXr,
                                        const XImageRequest& request) {
  if (!allowJpegXr && IsJpegXr(part)) throw XErrImageFormatUnsupported;
  std::optional<XDecodedImage> decoded;
  {
    const XImageWorkScope::XWritingCost writing(request.encodingCost);
    decoded = DecodeImageFor(part, request);
  }
  if (!decoded) return nullptr;
  XPixmap& pixmap = decoded->pixmap;
  const XColorSpace* const space = pixmap.ColorSpace();
  const bool isShown = space == &GetDeviceRgb() ||
                       space == (request.inBgrOrder ? &GetDeviceBgr() : &GetDeviceGray());
  if (!isShown) {
    // The decoded pixels stay while they are converted.
    const XMemoryCharge source(static_cast<int64_t>(pixmap.Samples().size()));
    pixmap = ConvertPixmap(pixmap, GetDeviceRgb());
  }
  if (request.inBgrOrder && pixmap.ColorSpace() == &GetDeviceRgb()) pixmap.SwapRedAndBlue();
  return std::make_shared<const XImage>(std::move(name), std::move(pixmap), decoded->isReduced);
}

}  // namespace

XFont* XDocumentResources::FindFont(std::string_view uri, XFontStyle style, XFirstError& errors) {
  if (lastFont_ && lastFont_->uri == uri && lastFont_->style.bold == style.bold &&
      lastFont_->style.italic == style.italic) {
    return lastFont_->font;
  }
  const std::string_view name = uri.substr(0, uri.rfind('#'));
  const int faceIndex = name.size() < uri.size() ? ReadInteger(uri.substr(name.size() + 1)) : 0;

  std::string key = PartNameKey(name);
  key.append("#").append(std::to_string(faceIndex));
  key.append(style.bold ? "Bold" : "").append(style.italic ? "Italic" : "");
  if (const auto found = fonts_.find(key); found != fonts_.end()) {
    lastFont_ = {std::string(uri), style, found->second.get()};
    return found->second.get();
  }
  // Not remembered: a later page may try it.
  if (failedLoads_ >= kMaxFailedLoadsPerPage) return nullptr;
  // A font left out for want of memory is remembered as null, as one that cannot be read is.
  std::unique_ptr<XFont>& font = fonts_[std::move(key)];
  font = TryLoading(failedLoads_, errors, [&] { return LoadFont(name, faceIndex, style); });
  lastFont_ = {std::string(uri), style, font.get()};
  return font.get();
}

std::unique_ptr<XFont> XDocumentResources::LoadFont(std::string_view name, int faceIndex,
                                                    XFontStyle style) {
  std::shared_ptr<const XBytes> file = ReadFontFile(name);
  if (!file) return nullptr;
  if (!freeType_) freeType_ = std::make_shared<XFreeTypeLibrary>();
  auto font = std::make_unique<XFont>(XFreeTypeFace(freeType_, std::move(file), faceIndex), style);
  // The font has charged the call's memory for what it holds; its file is charged below.
  CheckFontBytes(font->HeldBytes());
  fontBytes_ += font->HeldBytes();
  return font;
}

void XDocumentResources::CheckFontBytes(int64_t bytes) const {
  if (fontBytes_ + bytes > kMaxFontBytes) throw XErrPixmapAlloc;
}

std::shared_ptr<const XBytes> XDocumentResources::ReadFontFile(std::string_view name) {
  const auto [entry, isNew] = fontFiles_.try_emplace(PartNameKey(name));
  if (isNew) {
    XBytes file = document_.Archive().ReadPart(name);
    // By the key, so that every spelling of the name gives the same bytes.
    if (IsObfuscatedFont(entry->first)) DeobfuscateFont(entry->first, file);
    const auto bytes = static_cast<int64_t>(file.size());
    CheckFontBytes(bytes);
    fileCharge_.Grow(bytes);
    fontBytes_ += bytes;
    entry->second = std::make_shared<const XBytes>(std::move(file));
  }
  return entry->second;
}

std::shared_ptr<const XImage> XDocumentResources::FindImage(const std::string& name,
                                                            bool allowJpegXr,
                                                            const XImageRequest& request,
                                                            XWorkBudget& budget,
                                                            XFirstError& errors) {
  const std::string key = PartNameKey(name);
  if (const XCachedImage* cached = images_.Find(key)) {
    // What could not be read once is not tried again; a reduced image is decoded anew when it is
    // drawn larger, or asked for whole.
    const std::shared_ptr<const XImage>& image = cached->image;
    if (!image || cached->isWhole || image->IsFineEnoughFor(request.scale)) return image;
    images_.Erase(key);
  }

  if (failedLoads_ >= kMaxFailedLoadsPerPage) return nullptr;
  if (images_.ByteCount() > kMaxCachedImageBytes) images_.Clear();
  size_t partBytes = 0;
  std::shared_ptr<const XImage> image = TryLoading(failedLoads_, errors, [&] {
    const XBytes part = document_.Archive().ReadPart(name);
    partBytes = part.size();
    return LoadImage(key, part, allowJpegXr, request);
  });
  const size_t byteCount = image ? image->GetPixmap().Samples().size() : 0;
  budget.Spend(work::kResourceByte * static_cast<double>(std::max(partBytes, byteCount)));
  const bool isAskedWhole = request.scale.x == 0 && request.scale.y == 0;
  return images_.Insert(key, {std::move(image), isAskedWhole}, byteCount).image;
}

const XColorSpace& XDocumentResources::FindColorProfile(const std::string& name,
                                                        XWorkBudget& budget, XFirstError& errors) {
  const std::string key = PartNameKey(name);
  if (const auto found = profiles_.find(key); found != profiles_.end()) return found->second;

  if (profiles_.size() == kMaxCachedProfiles) profiles_.clear();
  XBytes profile;
  errors.TryReading([&] { profile = document_.Archive().ReadPart(name); });
  budget.Spend(work::kColorProfile + work::kResourceByte * static_cast<double>(profile.size()));
  // One that the call has no memory left to open converts as one that cannot be opened.
  const XColorSpace* space = nullptr;
  if (errors.Try([&] { space = &profiles_.try_emplace(key, profile).first->second; })) {
    return *space;
  }
  return profiles_.try_emplace(key, XByteView{}).first->second;
}

}  // namespace inkvale
