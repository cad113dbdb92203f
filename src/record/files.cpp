// Reading record files and writing text files, safely.
//
// Reading opens without blocking and looks at what was opened before reading
// anything: a FIFO, a socket or a device is refused at once (a FIFO with no
// writer would block the read for ever), and a long read polls for a user
// interrupt.
//
// Writing replaces a regular file by a complete new one: the bytes go to a
// temporary file in the target's folder, which is synced and renamed over
// the target, so that a failure never leaves a half-written file. What a
// rename would damage is refused rather than replaced: devices, FIFOs,
// sockets, the open files of /proc (/dev/stdout), dangling links and link
// loops, and files whose identity a new file could not keep (other hard
// links, another owner) or that the user may not write.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/support.h"
#include "record/record.h"

namespace ishikor {
namespace record {

namespace {

constexpr std::size_t kLargest = 2147483647u;  // bytes a record may have
constexpr std::size_t kChunk = 1u << 20;       // bytes read or written at a time
constexpr std::size_t kPollBytes = 8u << 20;   // bytes between interrupt polls

// strerror() with a lower-case first letter, as messages continue with it.
std::string Reason(int code) {
  std::string reason = std::strerror(code);
  if (!reason.empty()) {
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return reason;
}

// What a file that is not a regular file is, for messages ("" for a
// regular file).
std::string NotRegular(mode_t mode) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  return "is not a regular file";
}

// Closes a descriptor when it goes out of scope (an interrupt included).
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now, answering whether close succeeded.
  bool Close() {
    const int f = fd;
    fd = -1;
    return ::close(f) == 0;
  }
};

// The folder part of a path as R's dirname() gives it: "." for a bare
// name, "/" for a name at the root.
std::string Folder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  std::size_t keep = slash;
  while (keep > 0 && path[keep - 1] == '/') --keep;
  return keep == 0 ? "/" : path.substr(0, keep);
}

// The canonical absolute form of a path's folder joined with its last
// name, the last name itself not resolved ("" when the folder cannot be
// resolved).
std::string CanonicalFolderOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(Folder(path).c_str(), resolved) == nullptr) return std::string();
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string out = resolved;
  if (out != "/") out += '/';
  return out + name;
}

// Whether a canonical path is an open-file link of /proc (/proc/<pid>/fd/N,
// what /dev/stdout and /dev/fd/N lead to).
bool IsDescriptorLink(const std::string& canonical) {
  if (canonical.compare(0, 6, "/proc/") != 0) return false;
  const std::size_t slash = canonical.find('/', 6);
  return slash != std::string::npos && canonical.compare(slash, 4, "/fd/") == 0;
}

// Follows `path` through symbolic links to the file they end at. False with
// `error` set for a dangling link, a loop, a link to an open file of /proc,
// or a path that cannot be looked at. `exists` tells whether the file
// found exists (only a path that is no link may name nothing), `status`
// its lstat().
bool Resolve(const std::string& path, std::string& target, bool& exists, struct stat& status,
             std::string& error) {
  target = path;
  for (int hop = 0; hop <= 40; ++hop) {
    if (::lstat(target.c_str(), &status) != 0) {
      const int code = errno;
      if (code == ENOENT && hop == 0) {
        exists = false;
        return true;
      }
      if (code == ENOENT) {
        error = "it is a symbolic link to nothing ('" + target + "')";
      } else if (code == ELOOP) {
        error = "it is a symbolic link loop";
      } else if (code == ENOTDIR) {
        error = "there is no folder '" + Folder(target) + "'";
      } else {
        error = Reason(code);
      }
      return false;
    }
    exists = true;
    if (!S_ISLNK(status.st_mode)) return true;
    if (IsDescriptorLink(CanonicalFolderOf(target))) {
      error = "it names an open file of the process (" + target + "), not a file";
      return false;
    }
    std::vector<char> link(static_cast<std::size_t>(PATH_MAX) + 1);
    const ssize_t got = ::readlink(target.c_str(), link.data(), link.size() - 1);
    if (got < 0) {
      error = Reason(errno);
      return false;
    }
    std::string next(link.data(), static_cast<std::size_t>(got));
    if (next.empty() || next[0] != '/') next = Folder(target) + "/" + next;
    target = next;
  }
  error = "it is a symbolic link loop";
  return false;
}

// Writes all of `bytes` to `fd`, again after an interrupted or short
// write. False with `error` set when the system refuses (a full disk, ...).
bool WriteAll(int fd, std::string_view bytes, std::string& error) {
  std::size_t done = 0, polled = 0;
  while (done < bytes.size()) {
    const std::size_t want = std::min(kChunk, bytes.size() - done);
    const ssize_t put = ::write(fd, bytes.data() + done, want);
    if (put < 0) {
      if (errno == EINTR) continue;
      error = Reason(errno);
      return false;
    }
    if (put == 0) {
      error = Reason(ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(put);
    if (done - polled >= kPollBytes) {
      polled = done;
      CheckInterrupt();
    }
  }
  return true;
}

// The mode bits new files get (0666 less the umask).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A temporary file being written: removed when it goes out of scope unless
// it was renamed into place.
struct Temporary {
  std::string path;
  Descriptor file;
  bool placed = false;
  ~Temporary() {
    if (!path.empty() && !placed) ::unlink(path.c_str());
  }
};

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  // What is no regular file is not even opened (opening a device may do
  // something); the descriptor is checked again below, as the path may
  // change in between.
  struct stat status;
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = NotRegular(status.st_mode);
    return false;
  }
  Descriptor file;
  // Not blocking: opening a FIFO without a writer returns at once (a read
  // would then wait for one). No controlling terminal is taken from a tty.
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) {
    const int code = errno;
    error = code == ENOENT || code == ENOTDIR ? "no such file" : Reason(code);
    return false;
  }
  if (::fstat(file.fd, &status) != 0) {
    error = Reason(errno);
    return false;
  }
  error = NotRegular(status.st_mode);
  if (!error.empty()) return false;
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = Reason(errno);
    return false;
  }
  if (static_cast<std::uintmax_t>(status.st_size) > kLargest) {
    error = "the file is larger than 2 GB";
    return false;
  }
  // Room for the whole file at once (and for the parentheses a record cut
  // short gets): the size fstat() gives is read straight into the string,
  // what comes after it (a file that grows) through a buffer.
  const auto expected = static_cast<std::size_t>(status.st_size);
  bytes.reserve(expected + 64);
  bytes.resize(expected);
  std::size_t used = 0, polled = 0;
  char buffer[65536];
  for (;;) {
    const bool direct = used < expected;
    const std::size_t want = direct ? std::min(kChunk, expected - used) : sizeof buffer;
    const ssize_t got = ::read(file.fd, direct ? &bytes[used] : buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      bytes.clear();
      error = code == EISDIR ? "is a directory" : "the file could not be read";
      return false;
    }
    if (got == 0) break;
    const auto n = static_cast<std::size_t>(got);
    if (used + n > kLargest) {
      bytes.clear();
      error = "the file is larger than 2 GB";
      return false;
    }
    if (!direct) {
      bytes.resize(used);
      bytes.append(buffer, n);
    }
    used += n;
    if (used - polled >= kPollBytes) {
      polled = used;
      CheckInterrupt();
    }
  }
  bytes.resize(used);
  if (bytes.empty()) {
    error = "the file is empty";
    return false;
  }
  return true;
}

bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string& error) {
  error.clear();
  std::string target;
  bool exists = false;
  struct stat status;
  if (!Resolve(path, target, exists, status, error)) return false;
  const std::string folder = Folder(target);
  if (exists) {
    if (S_ISDIR(status.st_mode)) {
      error = "it is a folder";
      return false;
    }
    const std::string what = NotRegular(status.st_mode);
    if (!what.empty()) {
      error = "it " + what + (what == "is not a regular file" ? "" : ", not a regular file");
      return false;
    }
    // Only what the user could write in place is replaced.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      const int code = errno;
      error = code == EACCES && status.st_uid == ::geteuid() ? "it is read-only" : Reason(code);
      return false;
    }
    // A new file in its place would split the links.
    if (status.st_nlink > 1) {
      error = "it has " + std::to_string(status.st_nlink) +
              " hard links, which a new file in its place would split";
      return false;
    }
  } else {
    struct stat place;
    if (::stat(folder.c_str(), &place) != 0 || !S_ISDIR(place.st_mode)) {
      error = "there is no folder '" + folder + "'";
      return false;
    }
  }
  Temporary temporary;
  std::string name = (folder == "/" ? std::string() : folder) + "/.ishikor-XXXXXX";
  temporary.file.fd = ::mkostemp(&name[0], O_CLOEXEC);
  if (temporary.file.fd < 0) {
    error = "cannot create a file in '" + folder + "' (" + Reason(errno) + ")";
    return false;
  }
  temporary.path = name;
  const int fd = temporary.file.fd;
  if (exists) {
    // The new file keeps the owner, group and mode of the old one; a user
    // may not give a file to another (nor to a group not theirs).
    struct stat made;
    if (::fstat(fd, &made) != 0) {
      error = Reason(errno);
      return false;
    }
    if ((made.st_uid != status.st_uid || made.st_gid != status.st_gid) &&
        ::fchown(fd, status.st_uid, status.st_gid) != 0) {
      error = made.st_uid != status.st_uid
                  ? "it belongs to another user, and a new file in its place would not"
                  : "it belongs to a group a new file in its place could not have";
      return false;
    }
    if (::fchmod(fd, status.st_mode & 07777) != 0) {
      error = Reason(errno);
      return false;
    }
  } else if (::fchmod(fd, NewFileMode()) != 0) {
    error = Reason(errno);
    return false;
  }
  if (!WriteAll(fd, bytes, error)) return false;
  if (::fsync(fd) != 0 || !temporary.file.Close()) {
    error = Reason(errno);
    return false;
  }
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
    error = "cannot replace it (" + Reason(errno) + ")";
    return false;
  }
  temporary.placed = true;
  // The rename itself is made durable by syncing the folder; a file system
  // that cannot sync folders has the file in place all the same.
  Descriptor place;
  place.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (place.fd >= 0) ::fsync(place.fd);
  return true;
}

}  // namespace record
}  // namespace ishikor
