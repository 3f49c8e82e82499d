/*
 * Copies cairo's PDF object by object under the same numbers, and adds links, destinations, an
 * outline, document information and a new catalog. On the way it drops repeated image names and
 * replaces rounded TrueType widths. Pages go first through ReadPageTree, which ties the
 * structure's page indexes to object references; the copying then records the named destinations
 * that the outline and the name tree need. Text from the reader is a view that its next call may
 * invalidate, so each method either finishes with it first or copies it.
 */
#include "output/pdf/structure/pdf_rewriter.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/ascii.h"
#include "output/pdf/structure/font_widths.h"
#include "output/pdf/structure/named_destinations.h"
#include "output/pdf/structure/outline_objects.h"
#include "output/pdf/structure/pdf_reader.h"
#include "output/pdf/structure/pdf_writer.h"

namespace inkvale {
namespace {

/// By XPdfInfoKey.
constexpr std::string_view kInfoKeys[] = {"/Title",   "/Author",   "/Subject",      "/Keywords",
                                          "/Creator", "/Producer", "/CreationDate", "/ModDate"};

// Used only when the structure has no information at all; a single entry there replaces both
// lines.
constexpr std::string_view kDefaultInfo =
    "/Producer  (Vantrel PDF Engine v1.0)\n/Creator  (Vantrel PDF Engine v1.0)\n";

// Tests only the first key, so that a short peek is enough. The text is passed by value, which
// leaves the caller's view whole.
bool IsResourceDictionary(std::string_view text) {
  return TakePdfKeyword(text, "<<") && TakePdfKeyword(text, "/ExtGState");
}

bool IsFontDictionary(std::string_view text) {
  return TakePdfKeyword(text, "<<") && TakePdfKeyword(text, "/Type") &&
         TakePdfKeyword(text, "/Font");
}

class XPdfRewriter {
 public:
  // Copied objects keep their numbers, so the writer is given the reader's count.
  XPdfRewriter(const XFile& cairoPdf, const XPdfStructure& structure, XOutputFile& output)
      : structure_(structure), reader_(cairoPdf), writer_(output, reader_.NumberCount()) {}

  void Run() {
    ReadPageTree();
    CopyObjects();
    const XPdfRef info = WriteInfo();
    // This has to follow CopyObjects, as FindView can find only the names that have been written
    // by then.
    const XPdfRef outline = WriteOutlineObjects(
        structure_.Outline(), [this](const XPdfOutlineItem& item) { return FindView(item); },
        writer_);
    const XPdfRef names = destinations_.WriteNameTree();
    writer_.Finish(WriteCatalog(outline, names), info);
  }

 private:
  void ReadPageTree() {
    pageTree_ = ReadPdfRef(FindPdfEntry(reader_.ReadObject(reader_.Catalog()), "/Pages"));
    const std::string_view tree = reader_.ReadObject(pageTree_);
    std::string_view kids = FindPdfEntry(tree, "/Kids");
    ExpectOfPdf(TakePdfKeyword(kids, "["));
    while (!TakePdfKeyword(kids, "]")) pages_.push_back(TakePdfRef(kids));
    // Further pages in cairo's file are allowed and are copied without structure. Fewer would
    // leave MakeView without a page to refer to.
    ExpectOfPdf(pages_.size() >= structure_.Pages().size());
  }

  /// Copies all but cairo's catalog and information, with each page's structure around its object.
  void CopyObjects() {
    reader_.CopyHeader(writer_);
    size_t pagesDone = 0;
    for (const XPdfRef object : reader_.Objects()) {
      // Pages must stand in the file in page order. One that comes too early is treated as an
      // ordinary object, and the check after the loop then fails.
      if (pagesDone < pages_.size() && object == pages_[pagesDone]) {
        WritePage(pagesDone++);
        continue;
      }
      const std::string_view start = reader_.PeekObject(object);
      if (IsResourceDictionary(start)) {
        WriteResources(object);
      } else if (IsFontDictionary(start)) {
        WriteFont(object);
      } else if (object != reader_.Catalog() && object != reader_.Info()) {
        reader_.CopyObject(object, writer_);
      }
    }
    ExpectOfPdf(pagesDone == pages_.size());
  }

  /// cairo 1.16 lists an image once for each time that it is drawn, but keys must not repeat.
  void WriteResources(XPdfRef object) {
    std::string_view text = reader_.ReadObject(object);
    const std::string_view dictionary = TakePdfValue(text);
    std::string_view entries = FindPdfEntry(dictionary, "/XObject");
    // Without an /XObject dictionary there is nothing to repeat.
    if (!TakePdfKeyword(entries, "<<")) return reader_.CopyObject(object, writer_);

    writer_.BeginObject(object);
    writer_.Write(std::string_view(dictionary.begin(), entries.begin()));
    std::unordered_set<std::string_view> names;
    // From "/x5 5 0 R /x5 5 0 R /x7 7 0 R" this writes /x5 once and then /x7. The names are views
    // into the reader's text, so the reader must not be called until the object is done.
    for (auto name = TakePdfToken(entries); name != ">>"; name = TakePdfToken(entries)) {
      const XPdfRef value = TakePdfRef(entries);
      if (names.insert(name).second) writer_.Write(" ", name, " ", value);
    }
    // The loop has taken the closing ">>", so it is written again before the rest of the
    // dictionary.
    writer_.Write(" >>", std::string_view(entries.end(), dictionary.end()), "\n");
    writer_.EndObject();
  }

  /// A TrueType font gets the exact widths of its glyphs, as its program has them.
  void WriteFont(XPdfRef object) {
    std::string_view text = reader_.ReadObject(object);
    // Copied because the descriptor and the font program are read below, while `widths` must still
    // point into this text.
    const std::string dictionary(TakePdfValue(text));
    const std::string_view subtype = FindPdfEntry(dictionary, "/Subtype");
    const bool isSimple = subtype == "/TrueType";
    const std::string_view widths = FindPdfEntry(dictionary, isSimple ? "/Widths" : "/W");
    const std::string_view descriptor = FindPdfEntry(dictionary, "/FontDescriptor");
    // A composite font's codes must be its glyphs; a simple font's, those of the Windows encoding.
    const bool isKnownEncoding =
        isSimple ? FindPdfEntry(dictionary, "/Encoding") == "/WinAnsiEncoding"
                 : subtype == "/CIDFontType2" && FindPdfEntry(dictionary, "/CIDToGIDMap").empty();
    if (!isKnownEncoding || widths.empty() || descriptor.empty()) {
      return reader_.CopyObject(object, writer_);
    }
    const XPdfRef program =
        ReadPdfRef(FindPdfEntry(reader_.ReadObject(ReadPdfRef(descriptor)), "/FontFile2"));
    // Without a program no tables are found and the glyph count is 0, so the font is copied as it
    // is.
    const XTrueTypeWidths exact(program ? reader_.ReadStream(program) : std::string());
    if (exact.GlyphCount() == 0) return reader_.CopyObject(object, writer_);

    writer_.BeginObject(object);
    // The text on either side of the old array is kept, and only the array is rebuilt.
    writer_.Write(std::string_view(dictionary.data(), widths.data()), "[");
    if (isSimple) {
      std::string_view written = widths.substr(1);
      // The codes run along with the old widths: with /FirstChar 32, the third width belongs to
      // code 34. An advance of 1139 in a font of 2048 units per em turns 556 into about 556.152.
      for (size_t code = ReadPdfNumber(FindPdfEntry(dictionary, "/FirstChar"));
           !TakePdfKeyword(written, "]"); ++code) {
        const std::string_view width = TakePdfToken(written);
        // A code that shows no glyph keeps its 0.
        const std::optional<double> glyphWidth = exact.ByWinAnsiCode(code);
        if (width != "0" && glyphWidth) {
          writer_.Write(" ", *glyphWidth);
        } else {
          writer_.Write(" ", width);
        }
      }
    } else {
      // One run from code 0 covers all glyphs, which works because the codes are the glyph
      // numbers.
      writer_.Write("0 [");
      for (size_t glyph = 0; glyph < exact.GlyphCount(); ++glyph) {
        writer_.Write(" ", exact.ByGlyph(glyph));
      }
      writer_.Write(" ]");
    }
    writer_.Write(
        " ]",
        std::string_view(widths.data() + widths.size(), dictionary.data() + dictionary.size()),
        "\n");
    writer_.EndObject();
  }

  void WritePage(size_t index) {
    const XPdfRef object = pages_[index];
    // A page beyond the structure still goes through the check that it is a page.
    if (index >= structure_.Pages().size()) return WritePageObject(object, {});
    const XPdfPage& page = structure_.Pages()[index];

    std::vector<XPdfRef> annotations;
    annotations.reserve(page.links.size());
    // Links are written before their page, whose /Annots must list their references.
    for (const XPdfLink& link : page.links) {
      if (const auto annotation = WriteLink(link, page.height)) annotations.push_back(*annotation);
    }
    WritePageObject(object, annotations);
    for (const XPdfDestination& destination : page.destinations) {
      destinations_.Write(destination.name, MakeView(index, destination.point));
    }
  }

  /// None for a link to a page that the PDF does not have.
  std::optional<XPdfRef> WriteLink(const XPdfLink& link, double pageHeight) {
    std::optional<XPdfView> view;
    if (link.action == XPdfLink::Action::GoToPlace) {
      view = FindView(link.place);
      if (!view) return std::nullopt;
    }
    const XPdfRef annotation = writer_.BeginNewObject();
    const XRect& box = link.box;
    // The structure measures y down from the top, PDF up from the bottom: on a page 842 high, y
    // from 100 to 120 becomes 742 to 722. PDF accepts any two opposite corners.
    writer_.Write("<< /Type /Annot\n/Border [0 0 0]\n/Subtype /Link\n/Rect [", box.x0, " ",
                  pageHeight - box.y0, " ", box.x1, " ", pageHeight - box.y1, "]\n");
    if (view) {
      writer_.Write("/Dest ", *view, "\n>>\n");
      writer_.EndObject();
      return annotation;
    }
    // Links with the same index share one action object. The index must be less than the number of
    // the structure's actions.
    XPdfRef& action = actions_[link.actionIndex];
    const bool isNew = !action;
    // Only the number is taken here. The action's text has to wait until the annotation has ended,
    // as objects cannot nest.
    if (isNew) action = writer_.NewObject();
    writer_.Write("/A ", action, "\n>>\n");
    writer_.EndObject();
    if (isNew) {
      const XPdfTextAction& text = structure_.Actions()[link.actionIndex];
      writer_.BeginObject(action);
      if (text.action == XPdfLink::Action::GoToName) {
        writer_.Write("<</D ", XPdfLiteral{text.text}, "\n/S /GoTo\n>>\n");
      } else {
        writer_.Write("<</URI ", XPdfLiteral{text.text}, "\n/S /URI\n>>\n");
      }
      writer_.EndObject();
    }
    return annotation;
  }

  void WritePageObject(XPdfRef object, std::span<const XPdfRef> annotations) {
    std::string_view text = reader_.ReadObject(object);
    ExpectOfPdf(FindPdfEntry(text, "/Type") == "/Page");
    // A page without links is copied unchanged.
    if (annotations.empty()) return reader_.CopyObject(object, writer_);

    const std::string_view dictionary = TakePdfValue(text);
    const std::string_view resources = FindPdfEntry(dictionary, "/Resources");
    // The new key goes right after the value of /Resources, so that must exist, and a second
    // /Annots would repeat a key.
    ExpectOfPdf(!resources.empty() && FindPdfEntry(dictionary, "/Annots").empty());
    const std::string_view before(dictionary.begin(), resources.end());
    std::string_view after(resources.end(), dictionary.end());
    // The line written after the annotations already ends in a newline.
    Consume(after, '\n');

    writer_.BeginObject(object);
    writer_.Write(before, "\n/Annots [");
    for (const XPdfRef annotation : annotations) writer_.Write(annotation, " ");
    writer_.Write("]\n", after, "\n");
    writer_.EndObject();
  }

  XPdfRef WriteInfo() {
    const XPdfRef info = writer_.BeginNewObject();
    writer_.Write("<< ");
    if (structure_.Info().empty()) writer_.Write(kDefaultInfo);
    for (const auto& [key, text] : structure_.Info()) {
      writer_.Write(kInfoKeys[static_cast<size_t>(key)], " ");
      // PDF dates are plain ASCII strings, while the other entries are text strings.
      if (key == XPdfInfoKey::CreationDate || key == XPdfInfoKey::ModDate) {
        writer_.Write(XPdfLiteral{text}, "\n");
      } else {
        writer_.Write(XPdfText{text}, "\n");
      }
    }
    writer_.Write(">>\n");
    writer_.EndObject();
    return info;
  }

  XPdfRef WriteCatalog(XPdfRef outline, XPdfRef names) {
    const XPdfRef catalog = writer_.BeginNewObject();
    // Only the page tree is carried over from cairo's catalog. An outline or name tree that is
    // null gets no key.
    writer_.Write("<< /Type /Catalog\n   /Pages ", pageTree_, "\n");
    if (outline) writer_.Write("   /Outlines ", outline, "\n");
    if (names) writer_.Write("   /Names ", names, "\n");
    writer_.Write(">>\n");
    writer_.EndObject();
    return catalog;
  }

  std::optional<XPdfView> FindView(const XPdfOutlineItem& item) const {
    // A name that was written wins over the item's own place, which serves as the fallback.
    if (const auto named = destinations_.Find(item.destinationName)) return named;
    return FindView(item.place);
  }

  std::optional<XPdfView> FindView(const XPdfPlace& place) const {
    const auto [pageIndex, point] = place;
    // The limit is the structure's page count and not cairo's, because the view needs the page's
    // height.
    if (pageIndex < 0 || pageIndex >= std::ssize(structure_.Pages())) return std::nullopt;
    return MakeView(pageIndex, point);
  }

  XPdfView MakeView(size_t pageIndex, XPoint point) const {
    // A point 42 below the top of a page 842 high gets a y of 800.
    return {pages_[pageIndex], point.x, structure_.Pages()[pageIndex].height - point.y};
  }

  const XPdfStructure& structure_;
  // The order of these three members matters: the writer's construction asks the reader for its
  // count, and the destinations refer to the writer.
  XPdfReader reader_;
  XPdfWriter writer_;
  XPdfNamedDestinations destinations_{writer_};
  XPdfRef pageTree_;
  std::vector<XPdfRef> pages_;
  /// By action of the structure; none until the first link that uses it is written.
  std::vector<XPdfRef> actions_ = std::vector<XPdfRef>(structure_.Actions().size());
};

}  // namespace

// The rewriter lives only for this call, so the structure and both files need to last no longer
// than that for its sake.
void WritePdfWithStructure(const XFile& cairoPdf, const XPdfStructure& structure,
                           XOutputFile& output) {
  XPdfRewriter(cairoPdf, structure, output).Run();
}

}  // namespace inkvale
