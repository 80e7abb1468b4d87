#include "project/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "engine/cp1251.h"

namespace tarvok {

namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

// Closes on scope exit unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now and reports the error close gives (a late write error on
  // some file systems).
  int Close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// The file a path names, through symbolic links, so that a link to a project
// stays a link and the file it points at is replaced.
std::filesystem::path FinalTarget(const std::string& path) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? std::filesystem::path(path) : target;
}

}  // namespace

bool ProjectFileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

TReadResult ReadWholeFile(const std::string& path) {
  TReadResult result;
  // Non-blocking, so that a FIFO without a writer cannot hang the caller; it
  // is refused below like any other file that is not a regular one (a device
  // could be read for ever).
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0) {
    result.error = Reason(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    result.error = Reason(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = "not a regular file";
    return result;
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = Reason(errno);
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, static_cast<size_t>(got));
  }
  result.ok = true;
  return result;
}

std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  fs::path target = FinalTarget(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // A fresh name beside the target; O_EXCL makes sure it is ours.
  std::random_device random;
  std::string temporary;
  int fdNumber = -1;
  for (int attempt = 0; attempt < 16 && fdNumber < 0; ++attempt) {
    temporary = (folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(random())))
                    .string();
    fdNumber = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fdNumber < 0 && errno != EEXIST) return Reason(errno);
  }
  if (fdNumber < 0) return Reason(EEXIST);
  FileDescriptor fd(fdNumber);

  auto fail = [&](int error) -> std::optional<std::string> {
    if (fd.Get() >= 0) fd.Close();
    ::unlink(temporary.c_str());
    return Reason(error);
  };

  // Keep the permissions of the file being replaced.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd.Get(), old.st_mode & 07777);

  if (int error = WriteAll(fd.Get(), bytes)) return fail(error);
  if (::fsync(fd.Get()) != 0) return fail(errno);
  if (int error = fd.Close()) return fail(error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the new name itself durable; a failure here no longer affects what
  // the file holds.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
  return std::nullopt;
}

std::string PathText(const std::string& path) {
  auto converted = Utf8ToCp1251(path);
  return converted ? *converted : path;
}

}  // namespace tarvok
