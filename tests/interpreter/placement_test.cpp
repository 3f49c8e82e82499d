// Where and which way round the interpreter puts what it draws.
#include <gmock/gmock.h>

#include "support/recording_device.h"

namespace inkvale::test {
namespace {

using std::string;

// Opaque black is recorded without a colour, so an rgba after this line's fill comes from an
// opacity or a mask.
const string kLine = "<Path Data='M0,0 L1,1' Fill='#000000'/>";

/// The image calls alone, between "; ".
string ImageCalls(const string& markup) {
  XRecording recording(PackageOf(markup));
  string images;
  // A call that begins with "image tile" opens a repeated cell and draws no picture, so it is left
  // out although it shares the prefix.
  for (const string& call : recording.device.calls) {
    if (call.starts_with("image ") && !call.starts_with("image tile"))
      images += (images.empty() ? "" : "; ") + call;
  }
  return images;
}

// A mirrored copy has its first pixel at the far side of its box; a shifted one would not.
TEST(TileModes, FlipTheirCopiesAboutTheCellsEdges) {
  // The path covers two cells each way. "from" names the corner where the image's first pixel
  // lands, and it is recorded only for a flipped copy: mirrored in x, the copy in 10,0 20,10
  // starts at 20,0. FlipXY needs a block of two by two cells, whose last copy is turned both ways
  // and starts at 20,20.
  const struct {
    string mode, images;
  } cases[] = {
      {"FlipX", "image quad.png 0,0 10,10 1; image quad.png 10,0 20,10 1 from 20,0"},
      {"FlipY", "image quad.png 0,0 10,10 1; image quad.png 0,10 10,20 1 from 0,20"},
      {"FlipXY",
       "image quad.png 0,0 10,10 1; image quad.png 10,0 20,10 1 from 20,0; "
       "image quad.png 0,10 10,20 1 from 0,20; image quad.png 10,10 20,20 1 from 20,20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageCalls(FilledWith(ImageBrush("Viewport='0,0,10,10' TileMode='" + c.mode + "'"),
                                    "M0,0 H20 V20 H0 Z")),
              c.images)
        << c.mode;
  }
}

// The attributes stand in the start tag, ahead of the dictionary that they refer to, so the
// dictionary has to be read before they are resolved. The matrix doubles and then adds 10 to x:
// the clip 0,0 5,5 becomes 10,0 20,10, and 1,1 becomes 12,2. The mask is one colour, so its alpha
// of 128/255 goes into the fill.
TEST(Canvas, ResolvesItsOwnAttributesFromItsOwnResources) {
  const string resources =
      "<Canvas.Resources><ResourceDictionary>"
      "<MatrixTransform x:Key='t' Matrix='2,0,0,2,10,0'/>"
      "<PathGeometry x:Key='c' Figures='M0,0 H5 V5 H0 Z'/>"
      "<SolidColorBrush x:Key='m' Color='#80000000'/>"
      "</ResourceDictionary></Canvas.Resources>";
  EXPECT_EQ(Record("<Canvas RenderTransform='{StaticResource t}' Clip='{StaticResource c}' "
                   "OpacityMask='{StaticResource m}'>" +
                   resources + kLine + "</Canvas>"),
            "clip 10,0 20,10; fill M10,0 L12,2 rgba 0,0,0,0.502; pop");
}

TEST(Glyphs, TakeAClipFromTheirPropertyElement) {
  // The clip is in the page's coordinates and is not moved to the text's origin at 10,50. The text
  // is recorded although it lies outside, since the device does not drop what a clip hides.
  EXPECT_EQ(Record(Glyphs("a", 10, 50, "",
                          "<Glyphs.Clip><PathGeometry Figures='M0,0 H5 V5 H0 Z'/></Glyphs.Clip>")),
            "clip 0,0 5,5; text 68:97@10,50; pop");
}

/// The gradient's start and end on the device, and the radius along each axis there.
string ShadeGeometry(const string& brush) {
  const XRecording recording(PackageOf(FilledWith(brush)));
  // Anything but a single shade returns the calls instead, so that a failed comparison shows what
  // was drawn.
  if (recording.device.shades.size() != 1) return recording.Calls();
  const auto& [shade, ctm] = recording.device.shades[0];
  const XPoint end = TransformPoint(ctm, shade.end);
  // Subtracting the transformed end removes the translation, which leaves the radius as a mere
  // length along each axis.
  return Show(TransformPoint(ctm, shade.start)) + " to " + Show(end) + " radius " +
         Show(TransformPoint(ctm, shade.end + XPoint{shade.radius, 0}) - end) + " " +
         Show(TransformPoint(ctm, shade.end + XPoint{0, shade.radius}) - end);
}

TEST(Gradient, TakesATransformFromItsPropertyElement) {
  const auto brush = [](const string& name, const string& attributes) {
    return "<" + name + " " + attributes + "><" + name +
           ".Transform><MatrixTransform Matrix='2,0,0,2,5,0'/></" + name + ".Transform><" + name +
           ".GradientStops>" + Stop(0, "#FF0000") + Stop(1, "#0000FF") + "</" + name +
           ".GradientStops></" + name + ">";
  };
  const struct {
    string brush, geometry;
  } cases[] = {
      {brush("LinearGradientBrush", "StartPoint='0,0' EndPoint='10,0'"),
       "5,0 to 25,0 radius 0,0 0,0"},
      // The ellipse of radii 5 and 3 is a circle in the shade's space, stretched on the device.
      {brush("RadialGradientBrush", "GradientOrigin='8,10' Center='10,10' RadiusX='5' RadiusY='3'"),
       "21,20 to 25,20 radius 10,0 0,6"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShadeGeometry(c.brush), c.geometry) << c.brush;
}

// The canvas's 0.5 reaches the content and never the mask, which would otherwise be shaded with
// 0.4. In the second case both canvases count for the line, 0.5 times 0.5. A path's mask is
// bounded by the path, 0,0 1,1, but a canvas's by the whole page.
TEST(OpacityMask, IsPaintedWithItsOwnOpacityOnlyInsideACanvasThatHasOne) {
  const string fade = LinearBrush("Opacity='0.8'");
  const string shade = "shade 0.8 0:1,0 1:0,1";
  const struct {
    string markup, calls;
  } cases[] = {
      {"<Canvas Opacity='0.5'><Path Data='M0,0 L1,1' Fill='#000000'><Path.OpacityMask>" + fade +
           "</Path.OpacityMask></Path></Canvas>",
       "mask 0,0 1,1; " + shade + "; content; fill M0,0 L1,1 rgba 0,0,0,0.5; unmask"},
      {"<Canvas Opacity='0.5'><Canvas Opacity='0.5'><Canvas.OpacityMask>" + fade +
           "</Canvas.OpacityMask>" + kLine + "</Canvas></Canvas>",
       "mask 0,0 100,100; " + shade + "; content; fill M0,0 L1,1 rgba 0,0,0,0.25; unmask"},
  };
  for (const auto& c : cases) EXPECT_EQ(Record(c.markup), c.calls) << c.markup;
}

}  // namespace
}  // namespace inkvale::test
