/*
 * Reads PDF text by cutting views off its front, without copying, so that results last only as
 * long as the buffer behind them. TakePdfToken does the cutting, and the other public functions
 * build on it. After a throw, `text` may already have moved.
 */
#include "output/pdf/structure/pdf_syntax.h"

#include <charconv>
#include <system_error>

#include "base/ascii.h"

namespace inkvale {
namespace {

constexpr bool IsRegular(char c) {
  return !IsWhitespace(c) && c != '/' && c != '%' && c != '(' && c != ')' && c != '<' && c != '>' &&
         c != '[' && c != ']';
}

void SkipWhitespaceAndComments(std::string_view& text) {
  for (SkipWhitespace(text); text.starts_with('%'); SkipWhitespace(text)) TakeField(text, '\n');
}

// Expects an opening parenthesis at the front. Escaped ones do not count: for (a\)(b))c the depth
// goes 1, 2, 1, 0 and the result is 8. An unclosed string takes the whole text.
size_t MeasureLiteralString(std::string_view text) {
  size_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

size_t MeasureToken(std::string_view text) {
  if (text.empty()) return 0;
  if (text.starts_with("<<") || text.starts_with(">>")) return 2;
  if (text[0] == '(') return MeasureLiteralString(text);
  size_t length = 1;
  if (text[0] == '/' || IsRegular(text[0])) {
    while (length < text.size() && IsRegular(text[length])) ++length;
  }
  return length;
}

}  // namespace

std::string_view TakePdfToken(std::string_view& text) {
  SkipWhitespaceAndComments(text);
  const std::string_view token = text.substr(0, MeasureToken(text));
  text.remove_prefix(token.size());
  return token;
}

bool TakePdfKeyword(std::string_view& text, std::string_view keyword) {
  std::string_view rest = text;
  if (TakePdfToken(rest) != keyword) return false;
  text = rest;
  return true;
}

size_t TakePdfNumber(std::string_view& text) {
  const std::string_view token = TakePdfToken(text);
  size_t number = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
  // The token must be digits to its end: -1, 12.5 and an empty token throw, as does a number too
  // large for size_t.
  ExpectOfPdf(error == std::errc{} && end == token.data() + token.size());
  return number;
}

XPdfRef TakePdfRef(std::string_view& text) {
  const XPdfRef object{TakePdfNumber(text)};
  ExpectOfPdf(TakePdfKeyword(text, "0") && TakePdfKeyword(text, "R"));
  return object;
}

std::string_view TakePdfValue(std::string_view& text) {
  SkipWhitespaceAndComments(text);
  const std::string_view start = text;
  int depth = 0;
  do {
    const std::string_view token = TakePdfToken(text);
    if (token == "<<" || token == "[" || token == "<") ++depth;
    if (token == ">>" || token == "]" || token == ">") --depth;
    ExpectOfPdf(!token.empty() && depth >= 0);
  } while (depth > 0);

  std::string_view rest = text;
  // A number may begin a reference. For 12 0 R the copy gets past 0 and R, and the value is all
  // three; for 12 0 5, `text` stays just after 12.
  if (IsDigit(start[0]) && TakePdfKeyword(rest, "0") && TakePdfKeyword(rest, "R")) text = rest;
  return start.substr(0, start.size() - text.size());
}

std::string_view FindPdfEntry(std::string_view dictionary, std::string_view key) {
  ExpectOfPdf(TakePdfKeyword(dictionary, "<<"));
  while (true) {
    const std::string_view name = TakePdfToken(dictionary);
    if (name == ">>") return {};
    // Nested dictionaries are taken whole, so that their keys are not mistaken for this one's. At
    // the end of the text this throws, which ends the loop.
    const std::string_view value = TakePdfValue(dictionary);
    if (name == key) return value;
  }
}

}  // namespace inkvale
