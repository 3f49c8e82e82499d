// Buffered reading of the input file, for the many small reads and seeks of a ZIP directory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/files.h"

namespace inkvale {

/// Integers are little-endian. Past the end of the file their bytes read as 0xFF, so that a
/// truncated record fails whatever check comes next.
class XFileStream {
 public:
  explicit XFileStream(XFile file) : file_(std::move(file)), size_(file_.Size()) {}

  int64_t Size() const { return size_; }
  int64_t Position() const { return position_; }
  void Seek(int64_t position) { position_ = position; }
  void Skip(int64_t count) { position_ += count; }

  /// Returns the number of bytes delivered, which is short at the end of the file.
  size_t ReadBytes(std::span<uint8_t> out);

  uint32_t ReadUInt16LE() { return static_cast<uint32_t>(ReadLittleEndian(2)); }
  uint32_t ReadUInt32LE() { return static_cast<uint32_t>(ReadLittleEndian(4)); }
  uint64_t ReadUInt64LE() { return ReadLittleEndian(8); }

 private:
  uint64_t ReadLittleEndian(size_t byteCount);

  XFile file_;
  int64_t size_;
  int64_t position_ = 0;
  /// The bytes of the file from bufferStart_ to bufferEnd_.
  std::array<uint8_t, 4096> buffer_{};
  int64_t bufferStart_ = 0;
  int64_t bufferEnd_ = 0;
};

}  // namespace inkvale
