#include "project/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvok {

std::string ProgramFileProblem(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? "no such file" : std::string("cannot be read: ") + std::strerror(errno);
  }
  if (S_ISDIR(info.st_mode)) return "is a folder, not a program file";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
  // Program and settings files are lines of Windows-1251 text: a NUL byte in
  // the first block says it is something else (an executable, an image).
  char block[65536];
  ssize_t n = read(fd, block, sizeof block);
  int readError = errno;
  close(fd);
  if (n < 0) return std::string("cannot be read: ") + std::strerror(readError);
  if (std::memchr(block, '\0', static_cast<size_t>(n))) return "holds binary data, not a program file";
  return {};
}

}  // namespace tarvok
