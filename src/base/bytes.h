// Names for raw bytes, and for owning the handle of a C library.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace inkvale {

using XBytes = std::vector<uint8_t>;
using XByteView = std::span<const uint8_t>;

inline XByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(XByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <auto Release>
struct XReleaser {
  template <class T>
  void operator()(T* handle) const noexcept {
    Release(handle);
  }
};

/// Owns a C library's object: `XHandle<cairo_t, cairo_destroy>`.
template <class T, auto Release>
using XHandle = std::unique_ptr<T, XReleaser<Release>>;

}  // namespace inkvale
