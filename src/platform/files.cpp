#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace inkvale {
namespace {

/// No room, no rights, or no folder: what fails one file of an output fails all of them.
bool IsRefusal(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
      return true;
    default:
      return false;
  }
}

/// `folder` ends in a slash.
std::optional<XFile> CreateNameless(const std::string& folder) {
  int descriptor = open(folder.c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor >= 0) return XFile(descriptor);

  // Not every file system has nameless files. On the others, ours has a name for a moment.
  std::string path = folder + ".inkvale-XXXXXX";
  descriptor = mkostemp(path.data(), O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  unlink(path.c_str());
  return XFile(descriptor);
}

}  // namespace

XFile::XFile(XFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

XFile& XFile::operator=(XFile&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  return *this;
}

std::optional<XFile> XFile::OpenForReading(const std::string& path) noexcept {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer.
  XFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (fstat(file.descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return file;
}

std::optional<XFile> XFile::Create(const std::string& path) noexcept {
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return std::nullopt;
  return XFile(descriptor);
}

std::optional<XFile> XFile::CreateScratch(const std::string& besidePath) {
  // The folder of a device, a pipe or a link, such as /dev, is not where its bytes go.
  struct stat status {};
  if (lstat(besidePath.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
    const std::string folder = besidePath.substr(0, besidePath.rfind('/') + 1);
    if (auto file = CreateNameless(folder.empty() ? "./" : folder)) return file;
  }
  if (const char* folder = secure_getenv("TMPDIR"); folder && *folder) {
    if (auto file = CreateNameless(std::string(folder) + '/')) return file;
  }
  return CreateNameless("/tmp/");
}

int64_t XFile::Size() const noexcept {
  struct stat status {};
  return fstat(descriptor_, &status) == 0 ? status.st_size : 0;
}

size_t XFile::ReadAt(int64_t offset, std::span<uint8_t> out) const noexcept {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t count = pread(descriptor_, out.data() + done, out.size() - done,
                                offset + static_cast<int64_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    done += count;
  }
  return done;
}

bool XFile::Write(XByteView bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t count = write(descriptor_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) errno = EIO;
    if (count <= 0) return false;
    bytes = bytes.subspan(count);
  }
  return true;
}

bool XFile::Close() noexcept {
  return descriptor_ < 0 || close(std::exchange(descriptor_, -1)) == 0;
}

XOutputFile::XOutputFile(std::string path, XErrorCode createError, XErrorCode writeError,
                         XOutputHealth* health)
    : path_(std::move(path)), health_(health), file_(-1), writeError_(writeError) {
  std::optional<XFile> file = XFile::Create(path_);
  if (!file) {
    NoteFailure(errno);
    throw XErrorCode{createError};
  }
  file_ = std::move(*file);
}

void XOutputFile::NoteFailure(int error) noexcept {
  if (health_ && IsRefusal(error)) health_->refused = true;
}

XOutputFile::~XOutputFile() {
  // A device or a link that the host named is not ours to remove.
  struct stat status {};
  if (!finished_ && lstat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    unlink(path_.c_str());
  }
}

void XOutputFile::Write(XByteView bytes) {
  if (!TryWrite(bytes)) throw XErrorCode{writeError_};
}

bool XOutputFile::TryWrite(XByteView bytes) noexcept {
  if (!failed_ && !file_.Write(bytes)) {
    failed_ = true;
    NoteFailure(errno);
  }
  return !failed_;
}

void XOutputFile::Finish() {
  if (!failed_ && !file_.Close()) {
    failed_ = true;
    NoteFailure(errno);
  }
  if (failed_) throw XErrorCode{writeError_};
  finished_ = true;
}

bool FileExists(const std::string& path) {
  // lstat, so that a link to nowhere counts as taken and is not written through.
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace inkvale
