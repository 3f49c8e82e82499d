// Wide strings to UTF-8, whatever the host's locale.
#pragma once

#include <string>
#include <string_view>

namespace inkvale {

/// Surrogate pairs are combined; a surrogate on its own becomes U+FFFD.
std::string ConvertToUtf8(std::u16string_view text);
std::string ConvertToUtf8(std::wstring_view text);

}  // namespace inkvale
