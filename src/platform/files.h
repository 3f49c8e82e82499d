// Files by UTF-8 path: open descriptors, and outputs that vanish unless they are finished.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/error.h"

namespace inkvale {

/// An open file, closed with the object. Using it never throws, so C libraries may call back into
/// it.
class XFile {
 public:
  /// Takes over a descriptor.
  explicit XFile(int descriptor) noexcept : descriptor_(descriptor) {}
  XFile(XFile&& other) noexcept;
  XFile& operator=(XFile&& other) noexcept;
  ~XFile() { Close(); }

  /// Opens a regular file.
  static std::optional<XFile> OpenForReading(const std::string& path) noexcept;
  /// Creates a file, or empties an existing one, for writing and reading back.
  static std::optional<XFile> Create(const std::string& path) noexcept;
  /// Creates a file without a name, for writing and reading back, which is gone once it is closed.
  /// It lies in the folder of `besidePath` if it can, and else in the folder for temporary files.
  static std::optional<XFile> CreateScratch(const std::string& besidePath);

  int Descriptor() const noexcept { return descriptor_; }
  int64_t Size() const noexcept;

  /// Returns the number of bytes read, which is short only at the end of the file or on an error.
  size_t ReadAt(int64_t offset, std::span<uint8_t> out) const noexcept;
  /// Writes after what was last written. Returns whether all of it was.
  [[nodiscard]] bool Write(XByteView bytes) noexcept;
  bool Close() noexcept;

 private:
  int descriptor_;
};

/// What the outputs of one export have met. Once the file system has refused a file for want of
/// space or rights, or for a folder that is not there, every later file would fail alike.
struct XOutputHealth {
  bool refused = false;
};

/// A file that an export writes. Unless Finish succeeds, it is removed with the object.
class XOutputFile {
 public:
  /// Throws `createError` when the file cannot be created, and later `writeError`. A refusal of
  /// the file system is also marked in `health`, if given.
  explicit XOutputFile(std::string path, XErrorCode createError = XErrOutputOpen,
                       XErrorCode writeError = XErrOutputOpen, XOutputHealth* health = nullptr);
  XOutputFile(const XOutputFile&) = delete;
  XOutputFile& operator=(const XOutputFile&) = delete;
  ~XOutputFile();

  /// Unbuffered: hand it large pieces.
  void Write(XByteView bytes);
  /// The same for a C library's callback. A failure is remembered, and Finish throws it.
  bool TryWrite(XByteView bytes) noexcept;
  void Finish();

  XFile& File() { return file_; }

 private:
  /// Marks `health_` when `error`, an errno value, is a refusal of the file system.
  void NoteFailure(int error) noexcept;

  std::string path_;
  XOutputHealth* health_;
  XFile file_;
  XErrorCode writeError_;
  bool failed_ = false;
  bool finished_ = false;
};

/// Whether something other than a folder has this path.
bool FileExists(const std::string& path);

/// Whether both paths lead to one existing file, through links of either kind too.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace inkvale
