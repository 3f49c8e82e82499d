// The PDF device called directly: what a failure of cairo costs.
#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/error.h"
#include "output/pdf/cairo_device.h"

namespace inkvale::test {
namespace {

// cairo hands these callbacks the bytes of a stream surface; a status other than success puts that
// surface in error.
cairo_status_t Accept(void*, const unsigned char*, unsigned) { return CAIRO_STATUS_SUCCESS; }
cairo_status_t Refuse(void*, const unsigned char*, unsigned) { return CAIRO_STATUS_WRITE_ERROR; }

TEST(PdfDevice, GivesAPageThatCairoRefusesACodeOfItsOwnAndAFailedOutputTheOutputsCode) {
  XCairoFonts fonts;
  XCairoImages images(XPdfImagesLossless, 0.8);
  XPdfStructure structure;
  const XCairoSurface pdf(cairo_pdf_surface_create_for_stream(Accept, nullptr, 100, 100));
  const XCairoSurface unwritable(cairo_pdf_surface_create_for_stream(Refuse, nullptr, 100, 100));

  XPathData line;
  line.MoveTo({10, 10});
  line.LineTo({90, 90});
  // cairo refuses a dash of negative length, which no markup gives: it stands for any drawing that
  // puts cairo's context in error.
  const XStrokeState refused{.dashArray = {-1, 2}};
  const XTile cell{.view = {0, 0, 50, 50}, .area = {0, 0, 100, 100}};
  // Each call puts a new device on a surface that outlives it, so calls with one surface share its
  // state. The result is the code of the error caught, or nullopt; an error in `page` skips
  // ShowPage.
  const auto draw = [&](cairo_surface_t* surface,
                        const std::function<void(XDrawingContext&)>& page) {
    return CatchError([&] {
      XCairoDrawingContext device(surface, fonts, images, structure);
      page(device);
      device.ShowPage();
    });
  };
  const auto stroke = [&](const XStrokeState& state) {
    // `state` is copied, so the returned function does not depend on the argument's lifetime;
    // `line` stays a reference to the test's own path.
    return [&, state](XDrawingContext& device) { device.StrokePath(line, state, {}, {}); };
  };

  EXPECT_EQ(draw(pdf.get(), stroke(refused)), XErrImageSurface);
  EXPECT_EQ(draw(pdf.get(),
                 [&](XDrawingContext& device) {
                   device.BeginTile(cell);
                   stroke(refused)(device);
                   device.EndTile();
                 }),
            XErrImageSurface)
      << "in the cell of a tile";
  // The surface is the one of both failures above, so this fails if either left it in error.
  EXPECT_EQ(draw(pdf.get(), stroke({})), std::nullopt) << "the page after them";
  // The stroke is the one that just succeeded; only the callback differs.
  EXPECT_EQ(draw(unwritable.get(), stroke({})), XErrOutputOpen);
}

}  // namespace
}  // namespace inkvale::test
