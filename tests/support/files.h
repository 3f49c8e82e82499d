// Files for tests: scratch folders, fixtures, outside data and other programs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkvale::test {

/// A new empty folder, removed with the object.
class XScratchFolder {
 public:
  XScratchFolder();
  XScratchFolder(const XScratchFolder&) = delete;
  XScratchFolder& operator=(const XScratchFolder&) = delete;
  ~XScratchFolder();

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

/// The names in a folder, sorted.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

/// A file of tests/fixtures.
std::filesystem::path FixturePath(std::string_view name);

/// The bytes of DejaVu Sans.
const std::string& TestFont();

/// A file or folder under the folder that INKVALE_TEST_DATA names. Tests that need real documents
/// or conformance images skip when there is none.
std::optional<std::filesystem::path> FindTestData(std::string_view name);

struct XCommandResult {
  int status;
  /// Standard output and standard error together.
  std::string output;
};

XCommandResult RunCommand(const std::string& shellCommand);

}  // namespace inkvale::test
