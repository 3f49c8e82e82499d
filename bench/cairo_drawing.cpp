// Usage: inkvale-bench-cairo PAGES OUTPUT
// Writes the benchmark's drawing to a PDF with cairo alone, with the calls that any program makes
// for it: a measure of what cairo's part of that job costs.

#include <cairo-pdf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "documents.h"

int main(int argc, char** argv) {
  using namespace inkvale::bench;
  if (argc != 3) {
    std::fputs("Usage: inkvale-bench-cairo PAGES OUTPUT\n", stderr);
    return 2;
  }
  // From pixels at 96 dpi to points.
  constexpr double kScale = 0.75;
  const std::vector<std::vector<XDrawingPath>> pages = MakeDrawingPaths(std::stoi(argv[1]));
  cairo_surface_t* surface =
      cairo_pdf_surface_create(argv[2], kPageWidth * kScale, kPageHeight * kScale);
  cairo_t* cairo = cairo_create(surface);
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cairo, 1.5 * kScale);
  for (const std::vector<XDrawingPath>& paths : pages) {
    for (const XDrawingPath& path : paths) {
      cairo_set_source_rgb(cairo, (path.color >> 16) / 255.0, (path.color >> 8 & 0xFF) / 255.0,
                           (path.color & 0xFF) / 255.0);
      const auto at = [&](size_t i) { return path.points[i] * kScale; };
      cairo_move_to(cairo, at(0).x, at(0).y);
      for (size_t i = 1; i + 2 < path.points.size(); i += 3) {
        cairo_curve_to(cairo, at(i).x, at(i).y, at(i + 1).x, at(i + 1).y, at(i + 2).x, at(i + 2).y);
      }
      if (path.filled) {
        cairo_close_path(cairo);
        cairo_fill(cairo);
      } else {
        cairo_stroke(cairo);
      }
    }
    cairo_show_page(cairo);
  }
  cairo_destroy(cairo);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cairo: %s\n", cairo_status_to_string(status));
    return 1;
  }
  std::fprintf(stderr, "Wrote %s\n", argv[2]);
  return 0;
}
