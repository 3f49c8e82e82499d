/*
 * Keeps one window of the file in memory and serves small reads from it; a read as large as the
 * window goes straight to the file.
 */
#include "package/file_stream.h"

#include <algorithm>

namespace inkvale {

size_t XFileStream::ReadBytes(std::span<uint8_t> out) {
  int64_t count = std::ssize(out);
  if (count >= std::ssize(buffer_)) {
    count = static_cast<int64_t>(file_.ReadAt(position_, out));
  } else {
    if (position_ < bufferStart_ || position_ + count > bufferEnd_) {
      // Refilling from position_ makes the whole request fit, so a short count means the end of
      // the file.
      bufferStart_ = position_;
      bufferEnd_ = position_ + static_cast<int64_t>(file_.ReadAt(position_, buffer_));
    }
    count = std::min(count, bufferEnd_ - position_);
    std::copy_n(buffer_.begin() + (position_ - bufferStart_), count, out.begin());
  }
  position_ += count;
  return count;
}

uint64_t XFileStream::ReadLittleEndian(size_t byteCount) {
  std::array<uint8_t, 8> bytes;
  bytes.fill(0xFF);
  ReadBytes(std::span(bytes).first(byteCount));
  uint64_t value = 0;
  while (byteCount > 0) value = value << 8 | bytes[--byteCount];
  return value;
}

}  // namespace inkvale
