// Usage: write_seeds FOLDER [DOCUMENTS]
// Writes the fuzzers' first inputs into FOLDER/zip, xml, image and page, from the test fixtures and
// from the pages of a folder of documents.

#include <filesystem>

#include "package/document_context.h"
#include "support/files.h"
#include "support/package_builder.h"
#include "support/scenes.h"

namespace {

namespace fs = std::filesystem;
using namespace inkvale;
using namespace inkvale::test;

// Creates the folder on demand, parents included, so no caller has to prepare the tree. Within one
// folder the name alone tells seeds apart.
void WriteSeed(const fs::path& folder, const std::string& name, std::string_view bytes) {
  fs::create_directories(folder);
  WriteFile(folder / name, bytes);
}

// One set of parts goes out in several container forms, so these seeds differ mainly in how the
// ZIP is built.
void WritePackages(const fs::path& folder) {
  XTestPackage package;
  package.AddPage("<Path/>", 10, 10, {"Top"})
      .SetOutline(
          "<OutlineEntry OutlineLevel='2' Description='A' OutlineTarget='#Top'/>"
          "<OutlineEntry Description='B' OutlineTarget='#1'/>")
      .SetCoreProperties("<dcterms:created>2020-02-03T04:05:06.7+01:00</dcterms:created>");
  WriteSeed(folder, "stored", package.Zip());
  WriteSeed(folder, "deflated", package.Zip({.deflate = true, .comment = "comment"}));
  WriteSeed(folder, "zip64", package.Zip({.zip64 = true}));

  XParts parts = package.Parts();
  // The whole part has to go, since the two pieces below take over its name.
  parts.erase("Pages/1.fpage");
  // The cut falls inside the start tag: neither piece parses alone, but joined they read
  // <FixedPage Width='1' Height='1'/>.
  parts["Pages/1.fpage/[0].piece"] = "<FixedPage Width='1' ";
  parts["Pages/1.fpage/[1].last.piece"] = "Height='1'/>";
  WriteSeed(folder, "interleaved", MakeZip(parts));
}

// Takes the root of the seeds, not a folder of its own, because each scene serves both as page
// content and as XML.
void WritePages(const fs::path& seeds) {
  std::vector<XScene> scenes = Scenes();
  scenes.insert(
      scenes.end(),
      {{"Remote",
        "<Canvas FixedPage.NavigateUri='https://example.com/'><Canvas.Resources>"
        "<ResourceDictionary Source='../Remote.dict'/></Canvas.Resources>"
        "<Path Data='M0,0 H9 V9' Fill='{StaticResource r}' "
        "Stroke='ContextColor /Press.icc 1,0.2,0.4,0.6,0.1'/></Canvas>"},
       {"Gray",
        FilledWith(ImageBrush("ImageSource='{ColorConvertedBitmap /Gray.jpg /Press.icc}'"))},
       {"Repairs", Glyphs("1", 0, 20, "FontRenderingEmSize='6'") + Glyphs("´e ﬃ אב", 9, 40) +
                       Glyphs("twice", 0, 80) + Glyphs("twice", 1, 80, "Indices='(2:1)5'")},
       {"Bold", Glyphs("B", 9, 40, "StyleSimulations='BoldItalicSimulation'")}});
  for (const XScene& scene : scenes) {
    WriteSeed(seeds / "page", scene.name, scene.markup);
    WriteSeed(seeds / "xml", scene.name, scene.markup);
  }
  // Covers the syntax around plain elements: the attribute decodes to "A<" and the text to "Bd",
  // the d coming from CDATA.
  WriteSeed(seeds / "xml", "Extras", "<?x?><!-- c --><a b=\"&#x41;&lt;\">&#66;<![CDATA[d]]></a>");
  // Little-endian with its byte-order mark. After <a> comes the surrogate pair D83D DE00, which is
  // U+1F600.
  WriteSeed(seeds / "xml", "Utf16",
            AsText(XBytes{0xFF, 0xFE, '<', 0, 'a', 0, '>', 0, 0x3D, 0xD8, 0, 0xDE}));
}

// A document that fails to open or has no pages gives no seed; the page count is tested before
// front(), which needs a page.
void WriteFirstPage(const fs::path& seeds, const fs::path& path) {
  constexpr size_t kLongestSeed = 4096;
  XDocumentContext document;
  if (CatchError([&] { document.Open(path); }) || document.PageCount() == 0) return;
  const XBytes page = document.Archive().ReadPart(document.Pages().front().name);
  // The cut may fall in the middle of a tag; shorter pages stay whole.
  WriteSeed(seeds / "xml", path.filename(), AsText(page).substr(0, kLongestSeed));
  WriteSeed(seeds / "zip", path.filename(), ReadFile(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const fs::path seeds = argv[1];
  WritePackages(seeds / "zip");
  WritePages(seeds);
  for (const auto& image : fs::directory_iterator(FixturePath("images"))) {
    WriteSeed(seeds / "image", image.path().filename(), ReadFile(image));
  }
  // The documents are optional, so stopping after the fixtures counts as success.
  if (argc < 3) return 0;
  for (const auto& document : fs::directory_iterator(argv[2])) WriteFirstPage(seeds, document);
}
