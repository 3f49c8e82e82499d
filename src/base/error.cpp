/*
 * Forwards the variable arguments to vprintf and ignores its result, so failed output stays
 * silent.
 */
#include "base/error.h"

#include <cstdarg>
#include <cstdio>

namespace inkvale {

void PrintDiagnostic(const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
}

}  // namespace inkvale
