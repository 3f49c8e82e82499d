/*
 * Wraps the file, folder and process calls that tests need, and throws when a file can't be read
 * or written or a command can't be started.
 */
#include "support/files.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace inkvale::test {

namespace fs = std::filesystem;

XScratchFolder::XScratchFolder() {
  std::string pattern = fs::temp_directory_path() / "inkvale-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
  // mkdtemp has replaced the X's in place, so `pattern` now holds the real name.
  path_ = pattern;
}

XScratchFolder::~XScratchFolder() {
  std::error_code ignored;
  // The overload without an error code could throw, and a throw from a destructor ends the
  // process.
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const fs::path& path) {
  const std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes`, but str() still returns the empty string.
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  // The flush brings out errors that buffering would hide until the destructor, which drops them.
  if (!(file << bytes).flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> ListFolder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

fs::path FixturePath(std::string_view name) { return fs::path(INKVALE_FIXTURES) / name; }

const std::string& TestFont() {
  static const std::string font = ReadFile(INKVALE_TEST_FONT);
  return font;
}

std::optional<fs::path> FindTestData(std::string_view name) {
  const char* folder = std::getenv("INKVALE_TEST_DATA");
  if (!folder || !fs::exists(fs::path(folder) / name)) return std::nullopt;
  return fs::path(folder) / name;
}

XCommandResult RunCommand(const std::string& shellCommand) {
  // The parentheses make the redirection cover each command of a list such as `a; b`.
  FILE* pipe = popen(("(" + shellCommand + ") 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + shellCommand);
  std::string output;
  char buffer[4096];
  while (const size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, count);
  }
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace inkvale::test
