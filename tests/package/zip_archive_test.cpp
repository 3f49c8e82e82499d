/*
 * Builds archives in memory, overwrites chosen bytes in some of them, and reads single parts back
 * through a file on disk. Read gives either the part's text or the error code as text, so that one
 * expected string covers both outcomes. It opens the archive anew on each call, and no reading
 * depends on an earlier one.
 */
#include "package/zip_archive.h"

#include <gtest/gtest.h>

#include <random>

#include "base/error.h"
#include "base/limits.h"
#include "base/memory_budget.h"
#include "support/files.h"
#include "support/package_builder.h"

namespace inkvale::test {
namespace {

const std::string kContent = Series(2000, [](int i) { return std::to_string(i * i); });

/// The part, or the code that opening or reading gave.
std::string Read(const std::string& zip, std::string_view name) {
  const XScratchFolder folder;
  WriteFile(folder / "a.zip", zip);
  std::string part;
  // The archive is opened inside the call, so a failure to open it is caught like a failure to
  // read.
  const auto code = CatchError(
      [&] { part = AsText(XZipArchive(*XFile::OpenForReading(folder / "a.zip")).ReadPart(name)); });
  return code ? std::to_string(*code) : part;
}

TEST(ZipArchive, ReadsEveryFormOfEntry) {
  const XParts parts = {{"Dir/Whole", kContent},           {"Empty", ""},
                        {"Split/[0].piece", "one "},       {"Split/[1].piece", ""},
                        {"Split/[2].last.piece", "three"}, {"Broken/[0].piece", "one"}};
  // The longest comment that the 16-bit length field can state, which puts the end record as far
  // from the end of the file as it can be.
  const std::string comment = Repeat("c", 65535);
  for (const XZipOptions& options : std::vector<XZipOptions>{
           {}, {.deflate = true}, {.deflate = true, .zip64 = true}, {.comment = comment}}) {
    const std::string zip = MakeZip(parts, options);
    EXPECT_EQ(Read(zip, "/dir/WHOLE"), kContent);
    EXPECT_EQ(Read(zip, "Empty"), "");
    // The empty piece in the middle adds nothing and does not end the part.
    EXPECT_EQ(Read(zip, "/Split"), "one three");
    // The pieces lack a last one, which has a code of its own; a folder, by contrast, counts as a
    // part that is not there.
    EXPECT_EQ(Read(zip, "/Broken"), "-99");
    EXPECT_EQ(Read(zip, "/Dir"), "-95");
  }
}

TEST(ZipArchive, FindsAPartWhateverEscapesItsNameOrTheReference) {
  const std::string zip = MakeZip({{"R%C3%A9sum%C3%A9.png", "a"},
                                   {"Caf\xC3\xA9/[0].last.piece", "b"},
                                   {"100%25/%", "c"},
                                   {"50%/x", "d"},
                                   {"Img/a.png", "e"},
                                   {"Padding", kContent}});
  // Names match after unescaping on both sides and without regard to case. The entry "100%25/%"
  // and the reference "/100%/%25" both come to "100%/%", since a percent sign without two hex
  // digits stands for itself. Accents still count, so "Resume" finds nothing.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/R\xC3\xA9sum\xC3\xA9.png", "a"},
      {"/r%c3%a9SUM%C3%A9.PNG", "a"},
      {"/Resume.png", "-95"},
      {"/Caf%C3%A9", "b"},
      {"/CAF\xC3\xA9", "b"},
      {"/100%/%25", "c"},
      {"/100%25/%", "c"},
      {"50%/x", "d"},
      {"50%25/%78", "d"},
      {"/Img/%41.png", "e"},
  };
  for (const auto& [name, part] : cases) EXPECT_EQ(Read(zip, name), part) << name;
}

TEST(ZipArchive, GivesTheCodeOfEachDamage) {
  constexpr auto kLocal = "PK\3\4", kEntry = "PK\1\2", kEnd = "PK\5\6";
  // A row overwrites bytes at an offset within the named record. In a local header, 8 is the
  // method. In a directory entry, 20 and 24 are the compressed and full sizes. In the end record,
  // 10 is the number of entries, where 0xFFFF sends the reader to the ZIP64 records. Offset 31 is
  // the first data byte, after 30 bytes of header and the name "a"; 0xFF there names a block type
  // that deflate does not have.
  const struct {
    XZipOptions options;
    const char* record;
    size_t offset;
    std::string bytes;
    XErrorCode code;
  } cases[] = {
      {{}, kLocal, 0, "X", XErrZipLocalSignature},
      {{}, kLocal, 8, LittleEndian(12, 2), XErrZipMethod},
      {{}, kEntry, 0, "X", XErrZipCentralDirectory},
      {{}, kEntry, 24, LittleEndian(kContent.size() + 1, 4), XErrZip64Value},
      {{}, kEntry, 20, Repeat(LittleEndian(1 << 20, 4), 2), XErrZip64Value},
      {{}, kEntry, 24, LittleEndian(0x80000000, 4), XErrZip64Value},
      {{}, kEnd, 10, LittleEndian(60000, 2), XErrZip64Value},
      {{}, kEnd, 10, LittleEndian(0xFFFF, 2), XErrZip64Locator},
      {{.deflate = true}, kEntry, 24, LittleEndian(100, 4), XErrInflate},
      {{.deflate = true}, kEntry, 24, LittleEndian(100'000'000, 4), XErrZip64Value},
      {{.deflate = true}, kLocal, 31, "\xFF", XErrInflate},
      {{.zip64 = true}, "PK\6\6", 0, "X", XErrZip64EndSignature},
      {{.zip64 = true}, "PK\6\6", 24, LittleEndian(1LL << 32, 8), XErrZip64Value},
  };
  for (const auto& c : cases) {
    std::string zip = MakeZip({{"a", kContent}}, c.options);
    // Overwrites as many bytes as it puts in, so that the positions of all other records still
    // hold.
    zip.replace(zip.rfind(c.record) + c.offset, c.bytes.size(), c.bytes);
    EXPECT_EQ(Read(zip, "a"), std::to_string(c.code)) << "case " << &c - cases;
  }
}

/// Where the `n`th record with that signature starts.
size_t FindRecord(const std::string& zip, std::string_view signature, int n) {
  // Counts from zero. There must be more than "n" such records: after a failed search the next one
  // would start again at the beginning.
  size_t at = zip.find(signature);
  while (n-- > 0) at = zip.find(signature, at + 1);
  return at;
}

TEST(ZipArchive, ReadsNoDataForTwoEntries) {
  const std::string zip = MakeZip({{"a", kContent}, {"b", "bee"}, {"c", "sea"}});
  // "a" starts the file and its data begins at 31, after 30 bytes of header and a one-letter name.
  // The length c - 31 therefore ends just where the header of "c" starts.
  const size_t b = FindRecord(zip, "PK\3\4", 1);
  const size_t c = FindRecord(zip, "PK\3\4", 2);
  const auto edit = [&](size_t at, const std::string& bytes) {
    std::string edited = zip;
    return edited.replace(at, bytes.size(), bytes);
  };
  // The sizes of "a" reach over "b", so that "a" would hold "b" whole.
  const std::string aHoldsB =
      edit(FindRecord(zip, "PK\1\2", 0) + 20, Repeat(LittleEndian(c - 31, 4), 2));
  // The directory sends "c" to the header of "b".
  const std::string cIsB = edit(FindRecord(zip, "PK\1\2", 2) + 42, LittleEndian(b, 4));
  // The last two archives are temporaries. Binding them to the reference member in a braced list
  // keeps them alive as long as the table; a constructor in between would not.
  const struct {
    const std::string& zip;
    std::string a, b, c;
  } cases[] = {
      {zip, kContent, "bee", "sea"},
      {aHoldsB, "-132", "-132", "sea"},
      {cIsB, kContent, "bee", "-132"},
      {edit(b + 30, "B"), kContent, "bee", "sea"},
      {edit(b + 30, "x"), kContent, "-132", "sea"},
  };
  // Both entries of an overlap are refused, while one that merely has another pointing at it still
  // reads. The name in the local header, at b + 30, may differ from the directory's in case but
  // not in letters.
  for (const auto& k : cases) {
    const auto i = &k - cases;
    EXPECT_EQ(Read(k.zip, "a"), k.a) << "case " << i;
    EXPECT_EQ(Read(k.zip, "b"), k.b) << "case " << i;
    EXPECT_EQ(Read(k.zip, "c"), k.c) << "case " << i;
  }
}

// Reading a deflated part holds its compressed bytes beside the part, and both count against the
// call's memory before either is allocated.
TEST(ZipArchive, ChargesTheCompressedBytesWhileItReads) {
  // Random bytes, which deflate stores: the compressed size is the size and a few bytes more.
  std::string noise(3 * kMiB, '\0');
  // A fixed seed gives the same bytes, and so the same compressed size, on each run.
  std::mt19937 random(7);
  for (char& byte : noise) byte = static_cast<char>(random());
  // Stored, the part takes 3 MiB and fits in 4. Deflated, it takes 3 MiB and a little over 3 more,
  // which is too much for 4 but fits in 7.
  const struct {
    bool deflate;
    int64_t budgetMiB;
    bool reads;
  } cases[] = {
      {false, 4, true},
      {true, 4, false},
      {true, 7, true},
  };
  for (const auto& c : cases) {
    XMemoryBudget budget(c.budgetMiB * kMiB);
    const XMemoryScope scope(budget);
    const std::string read = Read(MakeZip({{"a", noise}}, {.deflate = c.deflate}), "a");
    // Replaces a correct part by a word, so that a mismatch does not print 3 MiB of noise.
    EXPECT_EQ(read == noise ? "read" : read, c.reads ? "read" : std::to_string(XErrPixmapAlloc))
        << "case " << &c - cases;
  }
}

}  // namespace
}  // namespace inkvale::test
