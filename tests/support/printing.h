// Geometry as short text, so that a test can state a whole path or box in one line.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "graphics/path.h"

namespace inkvale {
namespace test {

/// Rounded to three decimals.
inline std::string Show(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::round(value * 1000) / 1000 + 0.0);
  return text;
}

inline std::string Show(XPoint p) { return Show(p.x) + "," + Show(p.y); }
inline std::string Show(const XRect& r) {
  return Show(r.TopLeft()) + " " + Show(XPoint{r.x1, r.y1});
}
inline std::string Show(const XMatrix& m) {
  return Show(XPoint{m.a, m.b}) + "," + Show(XPoint{m.c, m.d}) + "," + Show(XPoint{m.e, m.f});
}

/// As in "M0,0 L1,1 C1,2 3,4 5,6 Z", on the device.
inline std::string Show(XPathData path, const XMatrix& ctm = {}) {
  struct {
    std::string text;
    void MoveTo(XPoint p) { text += " M" + Show(p); }
    void LineTo(XPoint p) { text += " L" + Show(p); }
    void CurveTo(XPoint a, XPoint b, XPoint p) {
      text += " C" + Show(a) + " " + Show(b) + " " + Show(p);
    }
    void ClosePath() { text += " Z"; }
  } printer;
  path.Transform(ctm);
  path.Walk(printer);
  return printer.text.erase(0, 1);
}

}  // namespace test

inline void PrintTo(const XRect& r, std::ostream* out) { *out << test::Show(r); }
inline void PrintTo(const XIntRect& r, std::ostream* out) { *out << test::Show(IntRectToRect(r)); }
inline void PrintTo(const XMatrix& m, std::ostream* out) { *out << test::Show(m); }

}  // namespace inkvale
