// A device that writes down each call as a line of text, with geometry in device space.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interpreter/render_page.h"
#include "support/open_document.h"
#include "support/printing.h"

namespace inkvale::test {

class XRecordingDevice final : public XDrawingContext {
 public:
  std::vector<std::string> calls;
  std::vector<XStrokeState> strokes;
  /// Each gradient with its matrix, for the geometry that the calls leave out.
  std::vector<std::pair<XShade, XMatrix>> shades;

  void FillPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                const XColor& color) override {
    calls.push_back(Name("fill", rule) + Show(path, ctm) + Paint(color));
  }
  void StrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                  const XColor& color) override {
    calls.push_back("stroke " + Show(path, ctm) + Paint(color));
    strokes.push_back(stroke);
  }
  /// Each item as glyph:Unicode@origin.
  void FillText(const XText& text, const XMatrix& ctm, const XColor&) override {
    std::string& call = calls.emplace_back("text");
    for (const XTextItem& item : text.items) {
      call += " " + std::to_string(item.glyphId) + ":" + std::to_string(item.unicode) + "@" +
              Show(TransformPoint(ctm, item.origin));
    }
  }
  /// Each stop as offset:red,blue.
  void FillShade(const XShade& shade, const XMatrix& ctm, double alpha, XBrushTarget) override {
    shades.emplace_back(shade, ctm);
    std::string& call = calls.emplace_back("shade " + Show(alpha));
    for (const XGradientStop& stop : shade.stops) {
      call += " " + Show(stop.offset) + ":" + Show(XPoint{stop.red, stop.blue});
    }
  }
  /// An image whose first pixel is not at the top left of its box, being mirrored or turned,
  /// ends with "from" that pixel's corner.
  void FillImage(const XImage& image, const XMatrix& ctm, double alpha) override {
    const XRect box = TransformRect(ctm, XRect::Unit());
    const std::string origin = Show(TransformPoint(ctm, {0, 0}));
    calls.push_back("image " + image.Name() + " " + Show(box) + " " + Show(alpha) +
                    (origin == Show(box.TopLeft()) ? "" : " from " + origin));
  }
  void ClipPath(const XPathData& path, XFillRule, const XMatrix& ctm, const XRect&) override {
    calls.push_back("clip " + Show(BoundPath(path, nullptr, ctm)));
  }
  void PopClip() override { calls.emplace_back("pop"); }
  void BeginMask(const XRect& area) override { calls.push_back("mask " + Show(area)); }
  void EndMask() override { calls.emplace_back("content"); }
  void EndOpacityMask() override { calls.emplace_back("unmask"); }
  void BeginTile(const XTile& tile) override {
    calls.push_back((tile.isImage ? "image tile " : "tile ") +
                    Show(TransformRect(tile.ctm, tile.view)));
  }
  void EndTile() override { calls.emplace_back("end tile"); }
  void AddDestination(std::string_view name, int, XPoint point) override {
    calls.push_back("destination " + std::string(name) + " " + Show(point));
  }
  bool WantsLinks() const override { return true; }

 private:
  static std::string Name(const std::string& name, XFillRule rule) {
    return name + (rule == XFillRule::NonZero ? " non-zero " : " ");
  }

  /// Nothing for opaque black.
  static std::string Paint(const XColor& color) {
    const XColorValues rgb = color.ConvertTo(GetDeviceRgb());
    const std::string shown =
        Show(XPoint{rgb[0], rgb[1]}) + "," + Show(XPoint{rgb[2], color.alpha});
    return shown == "0,0,0,1" ? "" : " rgba " + shown;
  }
};

/// The first page of a package, interpreted at 96 dpi.
struct XRecording {
  explicit XRecording(const XTestPackage& package, const XProgressBlock* progress = nullptr)
      : document(package), resources(document) {
    Page().LoadHeader(document.Archive());
    error = CatchError([&] { RenderPage(Page(), device, {resources, noted, 96, progress}); });
  }

  XPage& Page() { return document.Pages()[0]; }

  /// The calls inside the page's own clip, between "; ".
  std::string Calls() const {
    if (error) return "error " + std::to_string(*error);
    std::string joined;
    for (size_t i = 1; i + 1 < device.calls.size(); ++i)
      joined += (i > 1 ? "; " : "") + device.calls[i];
    return joined;
  }

  XOpenDocument document;
  XDocumentResources resources;
  XRecordingDevice device;
  /// What the page went on without.
  XFirstError noted;
  std::optional<XErrorCode> error;
};

inline std::string Record(std::string_view markup) { return XRecording(PackageOf(markup)).Calls(); }

}  // namespace inkvale::test
