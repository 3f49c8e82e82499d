/*
 * Works on the text of references alone, without asking whether a part exists. ResolveUri joins a
 * reference to its folder, which FolderOf can supply, and hands the result to CleanPath;
 * PartNameKey makes names comparable.
 */
#include "package/uri.h"

#include <vector>

#include "base/ascii.h"

namespace inkvale {

bool IsAbsoluteUri(std::string_view uri) {
  if (uri.starts_with("//")) return true;
  const std::string_view scheme = TakeWhile(
      uri, [](char c) { return IsLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'; });
  return !scheme.empty() && IsLetter(scheme.front()) && uri.starts_with(':');
}

std::string CleanPath(std::string_view path) {
  if (IsAbsoluteUri(path)) return std::string(path);

  const bool rooted = path.starts_with('/');
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const std::string_view segment = TakeField(path, '/');
    if (segment.empty() || segment == ".") continue;
    // "/a/../../b" becomes "/b", since a ".." with nothing left to fold is dropped under a root.
    // In "../../b" both are kept.
    if (segment == ".." && !segments.empty() && segments.back() != "..") {
      segments.pop_back();
    } else if (segment != ".." || !rooted) {
      segments.push_back(segment);
    }
  }
  if (segments.empty()) return rooted ? "/" : ".";

  std::string cleaned;
  for (const std::string_view segment : segments) {
    if (rooted || !cleaned.empty()) cleaned += '/';
    cleaned += segment;
  }
  return cleaned;
}

std::string ResolveUri(std::string_view base, std::string_view reference) {
  if (reference.starts_with('/') || IsAbsoluteUri(reference)) return CleanPath(reference);
  std::string joined(base);
  if (!base.ends_with('/')) joined += '/';
  return CleanPath(joined.append(reference));
}

std::string PartNameKey(std::string_view name) {
  Consume(name, '/');
  std::string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    // Both digits must lie inside the name: "%41" becomes "a", while a "%4" at the end is copied
    // as it stands.
    const int high = i + 2 < name.size() ? HexDigitValue(name[i + 1]) : -1;
    const int low = high >= 0 ? HexDigitValue(name[i + 2]) : -1;
    if (name[i] == '%' && low >= 0) {
      key += ToLower(static_cast<char>(16 * high + low));
      i += 2;
    } else {
      key += ToLower(name[i]);
    }
  }
  return key;
}

std::string_view FolderOf(std::string_view partName) {
  const size_t slash = partName.rfind('/');
  return slash == std::string_view::npos ? partName : partName.substr(0, slash + 1);
}

}  // namespace inkvale
