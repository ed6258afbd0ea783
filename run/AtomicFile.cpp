/*
 * Checks the target, then fills and closes a temporary file before renaming it; once that file
 * exists, each failing step leaves through one of two lambdas that clean up and throw.
 */
#include "AtomicFile.h"

#include "SystemReason.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dvcsgen {

void writeFileAtomically(const std::filesystem::path& path, std::string_view content, const std::string& what) {
  const std::string cannot = "cannot write " + what + " " + path.string() + ": ";
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    throw AtomicFileError(cannot + "it is a symbolic link, which dvcsgen never writes through");
  std::string temporary = path.string() + ".tmpXXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) throw AtomicFileError(cannot + systemReason(errno));
  // The error is passed by value, so errno is read before unlink or close can overwrite it.
  const auto discard = [&](int error) {
    ::unlink(temporary.c_str());
    throw AtomicFileError(cannot + systemReason(error));
  };
  const auto fail = [&](int error) {
    ::close(fd);
    discard(error);
  };
  // mkstemp makes the file private (0600); the file is as readable as any
  // the program creates, by the user's umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    // A write may take only part: if 4 of 10 bytes go, done is 4 and the next call asks for 6.
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // A failed close is not followed by a second one, hence discard and not fail.
  if (::close(fd) != 0) discard(errno);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) discard(errno);
}

}  // namespace dvcsgen
