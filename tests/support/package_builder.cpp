/*
 * Builds test input in memory as byte strings: ZIP packages, PNG and JPEG images, a TrueType font,
 * a colour profile and pieces of XPS markup. XTestPackage gathers parts by name along with a list
 * of pages; Parts() then adds the relationships, sequence and document that tie them together, and
 * MakeZip turns the result into an archive. The markup helpers return plain strings that nest, so
 * a brush goes into FilledWith and the path from that into AddPage. Text goes into the markup
 * without XML escaping, so callers must pass it already escaped.
 */
#include "support/package_builder.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <jpeglib.h>

#include "base/bytes.h"
#include "support/files.h"

namespace inkvale::test {
namespace {

template <class... Pieces>
std::string Join(const Pieces&... pieces) {
  std::ostringstream text;
  // The global locale could otherwise write a decimal comma or group digits, and spoil coordinates
  // such as 0.5.
  text.imbue(std::locale::classic());
  (text << ... << pieces);
  return std::move(text).str();
}

// Compresses in a single call, since deflateBound makes room for the whole output and Z_FINISH
// then needs no loop. The sign of `windowBits` picks the wrapping: negative gives the raw stream
// that ZIP stores, positive the zlib header and trailer that PNG expects.
std::string Deflate(std::string_view bytes, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  XBytes out(deflateBound(&stream, bytes.size()));
  stream.next_in = AsBytes(bytes).data();
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  return std::string(AsText(out).substr(0, stream.total_out));
}

uint32_t Checksum(std::string_view bytes) {
  return crc32_z(0, AsBytes(bytes).data(), bytes.size());
}

std::string BigEndian32(uint32_t value) {
  std::string bytes = LittleEndian(value, 4);
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

// The length counts the data alone, while the checksum covers the type as well. An empty IEND
// therefore has length 0 but still the checksum of its four letters.
std::string PngChunk(const std::string& type, const std::string& data) {
  return BigEndian32(data.size()) + type + data + BigEndian32(Checksum(type + data));
}

std::string Relationship(std::string_view type, std::string_view target) {
  return Join("<Relationship Type='", type, "' Target='", target, "'/>");
}

std::string MakeQuad(int size, uint8_t alpha) {
  return MakePng(size, size, [=](int x, int y) {
    const XRgba colors[] = {
        {255, 0, 0, alpha}, {0, 255, 0, alpha}, {0, 0, 255, alpha}, {255, 255, 0, alpha}};
    // Doubling before the division gives 0 or 1 for each half. With size 20, x = 9 gives 18 / 20 =
    // 0 and x = 10 gives 1, so (10, 0) is green, (0, 10) blue and (10, 10) yellow.
    return colors[2 * x / size + 2 * (2 * y / size)];
  });
}

std::string GradientBrush(std::string_view name, std::string_view attributes,
                          std::string_view stops) {
  // The default stops are a temporary string, which lives until this whole expression ends and so
  // long enough for Join to copy it.
  return Join("<", name, " ", attributes, "><", name, ".GradientStops>",
              stops.empty() ? Stop(0, "#FF0000") + Stop(1, "#0000FF") : stops, "</", name,
              ".GradientStops></", name, ">");
}

}  // namespace

// Higher bytes are dropped: 0x12345 in 2 bytes gives 45 23.
std::string LittleEndian(uint64_t value, int count) {
  std::string bytes;
  for (; count > 0; --count, value >>= 8) bytes += static_cast<char>(value);
  return bytes;
}

// The loop lowers `count` before it shifts, so 0x1234 in 2 bytes is shifted by 8 and then by 0,
// giving 12 34. `count` can be at most 4, as a shift by 32 is undefined.
std::string BigEndian(uint32_t value, int count) {
  std::string bytes;
  while (count-- > 0) bytes += static_cast<char>(value >> 8 * count);
  return bytes;
}

std::string MakeTrueType(int glyphCount, int side, int faces, int points) {
  const auto u16 = [](uint32_t value) { return BigEndian(value, 2); };
  const auto u32 = [](size_t value) { return BigEndian(static_cast<uint32_t>(value)); };
  // One contour: the square's corners, each coordinate a 16-bit delta, then points that stay at
  // its last corner, whose flags say so and repeat up to 255 times.
  std::string flags(4, '\1');
  // Each pair of flag and repeat count covers up to 256 points, the flag's own and up to 255
  // repeats. With 304 points, 300 are left: the first pair stores 255 and covers 256, the second
  // stores 43 and covers 44. A single point left over needs no count.
  for (int left = points - 4; left > 0; left -= 256) {
    flags += left == 1 ? std::string{'\x31'}
                       : std::string{'\x39', static_cast<char>(std::min(left, 256) - 1)};
  }
  // The x deltas 0, side, 0, -side and the y deltas 0, 0, side, 0 visit (0, 0), (side, 0), (side,
  // side) and (0, side). `points` must be at least 4 to hold these corners.
  const std::string square = u16(1) + u16(0) + u16(0) + u16(side) + u16(side) + u16(points - 1) +
                             u16(0) + flags + u16(0) + u16(side) + u16(0) + u16(-side & 0xFFFF) +
                             u16(0) + u16(0) + u16(side) + u16(0);
  // The map keeps the tags in ascending order, as a font's table directory requires. In loca,
  // equal neighbouring offsets mean an empty glyph: with 3 glyphs the offsets are 0, 0, S, S for a
  // square of S bytes, so only glyph 1 has an outline.
  const std::map<std::string, std::string> tables = {
      {"glyf", square},
      {"head", u32(0x10000) + u32(0) + u32(0) + u32(0x5F0F3CF5) + u16(0) + u16(256) +
                   std::string(16, '\0') + u16(0) + u16(0) + u16(side) + u16(side) + u16(0) +
                   u16(8) + u16(2) + u16(1) + u16(0)},
      {"hhea", u32(0x10000) + u16(230) + u16(-26 & 0xFFFF) + u16(0) + u16(side) +
                   std::string(22, '\0') + u16(2)},
      {"hmtx", u16(128) + u16(0) + u16(side) + u16(0)},
      // FreeType counts no more glyphs than the offsets of the loca table give.
      {"loca", u32(0) + u32(0) + Repeat(u32(square.size()), std::max(glyphCount - 1, 1))},
      {"maxp", u32(0x10000) + u16(glyphCount) + u16(4) + u16(1) + std::string(4, '\0') + u16(2) +
                   std::string(16, '\0')}};
  const size_t header = faces > 0 ? 12 + 4 * static_cast<size_t>(faces) : 0;
  std::string directory = u32(0x10000) + u16(tables.size()) + std::string(6, '\0');
  std::string data;
  // Table offsets count from the start of the file, so a collection's header has to be included.
  // With 6 tables and no collection the data begins at 12 + 96 = 108.
  size_t at = header + 12 + 16 * tables.size();
  for (const auto& [tag, table] : tables) {
    directory += tag + u32(0) + u32(at + data.size()) + u32(table.size());
    // Padding keeps the next table on a multiple of 4, while the directory holds the unpadded
    // length. A table of 10 bytes gets 2 more, one of 8 none.
    data += table + std::string((4 - table.size() % 4) % 4, '\0');
  }
  if (faces == 0) return directory + data;
  std::string collection = "ttcf" + u32(0x10000) + u32(faces);
  // Each face points to the same directory, so the file grows by just 4 bytes for another face
  // until the minimum size below takes over.
  for (int i = 0; i < faces; ++i) collection += u32(header);
  // FreeType takes a collection to have at least a header and one table for each face.
  collection += directory + data;
  collection.resize(std::max(collection.size(), 32 * static_cast<size_t>(faces)), '\0');
  return collection;
}

std::string MakeCmykProfile(int gridPoints, int inputs) {
  const auto u32 = [](size_t value) { return BigEndian(static_cast<uint32_t>(value)); };
  std::string identity;
  for (int i = 0; i < 256; ++i) identity += static_cast<char>(i);
  const size_t grid = static_cast<size_t>(gridPoints);
  // Three output bytes for each grid node: 4 inputs with 2 grid points make 3 * 16 = 48. They are
  // all zero, so every input colour gives the same Lab value.
  size_t entries = 3;
  for (int i = 0; i < inputs; ++i) entries *= grid;
  // An 8-bit lookup table from the inputs to Lab, with the identity matrix and curves.
  const std::string table =
      "mft1" + u32(0) +
      std::string{static_cast<char>(inputs), 3, static_cast<char>(gridPoints), 0} + u32(0x10000) +
      u32(0) + u32(0) + u32(0) + u32(0x10000) + u32(0) + u32(0) + u32(0) + u32(0x10000) +
      Repeat(identity, inputs) + std::string(entries, '\0') + Repeat(identity, 3);
  // The header takes 128 bytes, and the tag table 16: a count of 4 bytes and one entry of 12.
  const size_t size = 128 + 16 + table.size();
  std::string header = u32(size) + "lcms" + u32(0x02100000) + "prtr" +
                       (inputs == 4 ? "CMYK" : "RGB ") + "Lab " + std::string(12, '\0') + "acsp" +
                       std::string(24, '\0') + u32(63190) + u32(65536) + u32(54061);
  // The fields above fill 76 bytes; zeros up to 128 put the tag table where the offset below
  // expects it.
  header.resize(128, '\0');
  return header + u32(1) + "A2B0" + u32(128 + 16) + u32(table.size()) + table;
}

std::string MakeZip(const XParts& parts, const XZipOptions& options) {
  const auto u16 = [](uint64_t value) { return LittleEndian(value, 2); };
  const auto u32 = [](uint64_t value) { return LittleEndian(value, 4); };
  const auto u64 = [](uint64_t value) { return LittleEndian(value, 8); };
  // All ones in a 32-bit field sends the reader to the 64-bit value in the extra field or the end
  // record.
  const auto narrow = [&](uint64_t value) { return u32(options.zip64 ? 0xFFFFFFFF : value); };

  // Parts named in `options.order` come first, in that order, and the rest follow in the map's
  // own. A name that isn't a part throws.
  std::vector<XParts::const_iterator> written;
  for (const std::string& name : options.order) {
    const auto part = parts.find(name);
    if (part == parts.end()) throw std::out_of_range("no part " + name);
    written.push_back(part);
  }
  for (auto part = parts.begin(); part != parts.end(); ++part) {
    if (std::ranges::find(options.order, part->first) == options.order.end()) {
      written.push_back(part);
    }
  }

  std::string file;
  std::string directory;
  for (const auto& part : written) {
    const auto& [name, bytes] = *part;
    const std::string data = options.deflate ? Deflate(bytes, -MAX_WBITS) : bytes;
    // The extra field holds three 64-bit values, hence 24 bytes. `file` doesn't contain this entry
    // yet, so its size is the offset of the entry's local header.
    const std::string extra =
        options.zip64 ? u16(1) + u16(24) + u64(bytes.size()) + u64(data.size()) + u64(file.size())
                      : "";
    // The local header and the directory record share this run of fields. The checksum is that of
    // the uncompressed bytes, even when the data is deflated.
    const std::string common = u16(45) + u16(0) + u16(options.deflate ? 8 : 0) + u32(0) +
                               u32(Checksum(bytes)) + narrow(data.size()) + narrow(bytes.size()) +
                               u16(name.size()) + u16(extra.size());
    // This must come before the append to `file`, as it too takes the current size as the entry's
    // offset.
    directory +=
        "PK\1\2" + u16(45) + common + std::string(10, '\0') + narrow(file.size()) + name + extra;
    file.append("PK\3\4").append(common).append(name).append(extra).append(data);
  }

  const size_t directoryOffset = file.size();
  file += directory;
  // The plain end record counts entries in 16 bits, so from 65535 parts on the 64-bit record is
  // written even without the zip64 option.
  if (options.zip64 || parts.size() >= 0xFFFF) {
    const size_t recordOffset = file.size();
    // 44 is the size of what follows that field: two 2-byte versions, 8 bytes of disk numbers and
    // four 8-byte values.
    file += "PK\6\6" + u64(44) + u16(45) + u16(45) + u64(0) + u64(parts.size()) +
            u64(parts.size()) + u64(directory.size()) + u64(directoryOffset);
    file += "PK\6\7" + u32(0) + u64(recordOffset) + u32(1);
  }
  const std::string count = u16(std::min<size_t>(parts.size(), 0xFFFF));
  file += "PK\5\6" + u32(0) + count + count + u32(directory.size()) + narrow(directoryOffset) +
          u16(options.comment.size());
  // The end record gives the comment's length, so nothing may follow the comment.
  return file.append(options.comment);
}

XTestPackage& XTestPackage::AddPage(std::string_view content, int width, int height,
                                    const std::vector<std::string>& linkTargets) {
  // The page's entry in the list and its part use this one name, so they always match.
  const std::string name = Join("Pages/", ++pageCount_, ".fpage");
  pageList_ += "<PageContent Source='" + name + "'><PageContent.LinkTargets>";
  for (const std::string& target : linkTargets) pageList_ += "<LinkTarget Name='" + target + "'/>";
  pageList_ += "</PageContent.LinkTargets></PageContent>";
  return AddPart(
      name, Join("<FixedPage Width='", width, "' Height='", height, "'>", content, "</FixedPage>"));
}

// Lists a page without adding a part or raising the page counter, so the source may be missing,
// listed twice or added through AddPart.
XTestPackage& XTestPackage::ListPage(std::string_view source) {
  pageList_ += Join("<PageContent Source='", source, "'/>");
  return *this;
}

XTestPackage& XTestPackage::AddPart(const std::string& name, std::string bytes) {
  // A later part of the same name replaces the earlier one.
  parts_[name] = std::move(bytes);
  return *this;
}

XTestPackage& XTestPackage::AddStandardParts() {
  // Static, so that the images are encoded once and not for each package.
  static const std::string quad = MakeQuad(20, 255);
  static const std::string glass = MakeQuad(20, 128);
  static const std::string fine = MakeQuad(200, 255);
  AddPart("Font.ttf", TestFont());
  return AddPart("Quad.png", quad).AddPart("Glass.png", glass).AddPart("Fine.png", fine);
}

// The outline is found through the document's relationships, so both parts are set together, and a
// second call replaces both.
XTestPackage& XTestPackage::SetOutline(std::string_view entries) {
  AddPart(
      "_rels/Document.fdoc.rels",
      Relationship("http://schemas.microsoft.com/xps/2005/06/documentstructure", "Outline.struct"));
  return AddPart("Outline.struct",
                 Join("<DocumentStructure><DocumentStructure.Outline><DocumentOutline>", entries,
                      "</DocumentOutline></DocumentStructure.Outline></DocumentStructure>"));
}

XTestPackage& XTestPackage::SetCoreProperties(std::string_view elements) {
  return AddPart("Core.xml", Join("<cp:coreProperties>", elements, "</cp:coreProperties>"));
}

XParts XTestPackage::Parts() const {
  std::string relationships = Relationship(
      "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation", "/Sequence.fdseq");
  if (parts_.contains("Core.xml")) {
    relationships += Relationship(
        "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
        "Core.xml");
  }
  // The generated parts go into a copy, so more pages can be added to the package afterwards.
  // emplace leaves an existing name alone, so a test that adds its own "Document.fdoc" or
  // "_rels/.rels" keeps it.
  XParts parts = parts_;
  parts.emplace("_rels/.rels", "<Relationships>" + relationships + "</Relationships>");
  parts.emplace("Sequence.fdseq",
                "<FixedDocumentSequence><DocumentReference Source='Document.fdoc'/>"
                "</FixedDocumentSequence>");
  parts.emplace("Document.fdoc", "<FixedDocument>" + pageList_ + "</FixedDocument>");
  return parts;
}

XTestPackage PackageOf(std::string_view content, int width, int height) {
  XTestPackage package;
  package.AddStandardParts().AddPage(content, width, height);
  return package;
}

std::string MakePng(int width, int height, const std::function<XRgba(int x, int y)>& pixelAt) {
  std::string rows;
  for (int y = 0; y < height; ++y) {
    // Each PNG row starts with its filter type, and 0 means unfiltered.
    rows += '\0';
    for (int x = 0; x < width; ++x) rows += AsText(pixelAt(x, y));
  }
  // The little-endian value gives the bytes 8, 6, 0, 0, 0: 8 bits a sample, RGBA, then the default
  // compression and filter methods and no interlacing.
  const std::string header = BigEndian32(width) + BigEndian32(height) + LittleEndian(0x0608, 5);
  return "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", header) +
         PngChunk("IDAT", Deflate(rows, MAX_WBITS)) + PngChunk("IEND", "");
}

std::string MakeJpeg(int width, int height, const std::function<XRgba(int x, int y)>& pixelAt,
                     const XJpegOptions& options) {
  jpeg_compress_struct jpeg{};
  jpeg_error_mgr errors{};
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and sets `buffer` and `size` for good in jpeg_finish_compress, so
  // they are read after it.
  jpeg_mem_dest(&jpeg, &buffer, &size);
  const int components = options.isCmyk ? 4 : 3;
  jpeg.image_width = width;
  jpeg.image_height = height;
  jpeg.input_components = components;
  jpeg.in_color_space = options.isCmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on the input colour space, so that is set before, and whatever overrides
  // them comes after.
  jpeg_set_defaults(&jpeg);
  if (options.isCmyk) jpeg_set_colorspace(&jpeg, JCS_CMYK);
  jpeg_set_quality(&jpeg, options.quality, TRUE);
  // By default libjpeg halves the chroma resolution of RGB input, which would blur sharp colour
  // edges.
  for (int k = 0; k < jpeg.num_components && options.isFullySampled; ++k) {
    jpeg.comp_info[k].h_samp_factor = 1;
    jpeg.comp_info[k].v_samp_factor = 1;
  }
  // Choosing a colour space also sets this flag, so it has to be assigned after that.
  jpeg.write_Adobe_marker = options.adobeMarker;
  if (options.dpi > 0) {
    // Unit 1 is dots per inch.
    jpeg.density_unit = 1;
    jpeg.X_density = jpeg.Y_density = options.dpi;
  }
  jpeg_start_compress(&jpeg, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(components) * width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      std::copy_n(pixelAt(x, y).data(), components, &row[components * x]);
    JSAMPROW samples = row.data();
    jpeg_write_scanlines(&jpeg, &samples, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  // The returned string is built before `owner` frees the buffer.
  const std::unique_ptr<unsigned char, decltype(&std::free)> owner(buffer, std::free);
  return {reinterpret_cast<const char*>(buffer), size};
}

std::string Repeat(std::string_view text, size_t count) {
  std::string repeated;
  repeated.reserve(text.size() * count);
  while (count-- > 0) repeated += text;
  return repeated;
}

// Writes `name` in another mix of cases with one character percent-encoded, both chosen by `n`,
// which must not be negative. Bit k of `n` puts the k-th letter in upper case; other characters
// use up no bit. The character at n % length is escaped after its case is set, if it's a letter or
// digit, so separators stay as they are. "ab" gives "A%62" for 1 and "%61B" for 2.
std::string Spelling(std::string_view name, int n) {
  std::string spelt;
  // Letters past the bits of `n` are in lower case.
  int letter = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      const bool isUpper = letter < 31 && (n >> letter & 1);
      c = static_cast<char>(isUpper ? std::toupper(c) : std::tolower(c));
      ++letter;
    }
    if (i == static_cast<size_t>(n) % name.size() && std::isalnum(static_cast<unsigned char>(c))) {
      // Room for the percent sign, two hex digits and the closing null.
      std::array<char, 4> escape{};
      std::snprintf(escape.data(), escape.size(), "%%%02X", static_cast<unsigned char>(c));
      spelt += escape.data();
    } else {
      spelt += c;
    }
  }
  return spelt;
}

std::string Series(int count, const std::function<std::string(int)>& make) {
  std::string series;
  for (int i = 0; i < count; ++i) series += make(i);
  return series;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a replacement that contains `from` isn't
  // replaced again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Glyphs(std::string_view text, double x, double y, std::string_view attributes,
                   std::string_view children) {
  // A fill given as a child element takes the place of the black attribute, since the two would
  // set the same property twice.
  const bool hasFill = children.find("<Glyphs.Fill>") != std::string_view::npos;
  return Join("<Glyphs FontUri='/Font.ttf' FontRenderingEmSize='20' OriginX='", x, "' OriginY='", y,
              "' UnicodeString='", text, hasFill ? "' " : "' Fill='#000000' ", attributes, ">",
              children, "</Glyphs>");
}

std::string FilledWith(std::string_view brush, std::string_view data) {
  return Join("<Path Data='", data, "'><Path.Fill>", brush, "</Path.Fill></Path>");
}

std::string ImageBrush(std::string_view attributes) {
  // `attributes` must not repeat one of the presets, as XML allows an attribute once in an
  // element.
  return Join("<ImageBrush ImageSource='/Quad.png' Viewbox='0,0,20,20' Viewport='0,0,100,100' ",
              attributes, "/>");
}

std::string VisualBrush(std::string_view attributes, std::string_view visual) {
  return Join("<VisualBrush ", attributes, "><VisualBrush.Visual>", visual,
              "</VisualBrush.Visual></VisualBrush>");
}

std::string LinearBrush(std::string_view attributes, std::string_view stops) {
  // With empty `stops`, GradientBrush fills in red to blue, here and in RadialBrush.
  return GradientBrush("LinearGradientBrush", attributes, stops);
}

std::string RadialBrush(std::string_view attributes, std::string_view stops) {
  return GradientBrush("RadialGradientBrush", attributes, stops);
}

std::string Stop(double offset, std::string_view color) {
  return Join("<GradientStop Offset='", offset, "' Color='", color, "'/>");
}

std::string PageResources(std::string_view entries) {
  return Join("<FixedPage.Resources><ResourceDictionary>", entries,
              "</ResourceDictionary></FixedPage.Resources>");
}

}  // namespace inkvale::test
