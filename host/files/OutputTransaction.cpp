/*
 * Collects a command's outputs, refuses a set in which two name one file, and renames finished
 * files onto their targets under directory locks. Calls go add(), open(), writing through
 * stream(), then commit(); the destructor drops what was not committed. open() compares identities
 * first, then prepare() gives each output either a stream written directly or an AtomicOutputFile.
 * commit() flushes or finishes them all before it takes the locks and renames the first.
 */
#include "OutputTransaction.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/StandardOutput.h"

namespace grvhost {

namespace {

// Keeps relative paths relative: "a.svg" gives ".", "/a.svg" gives "/" and "x/y/a.svg" gives
// "x/y".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The file a chain of symbolic links ends at, whether or not that file exists yet.
std::string followLinks(const std::string& path) {
  std::string current = path;
  // A ring of links would never end, so the walk stops after 40 hops with the name it has reached.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length <= 0) return current;
    link.resize(static_cast<std::size_t>(length));
    // A relative link counts from the directory holding it: "out/a.svg" linking to "../b.svg"
    // becomes "out/../b.svg".
    current = link.front() == '/' ? link : directoryOf(current) + "/" + link;
  }
  return current;
}

// A path such as /dev/stdout can lead to a regular file when the shell redirects it, so the file
// type alone would not mark it. The path is tested as given, before links are followed.
bool underSystemDescriptors(const std::string& path) {
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// What tells two outputs apart: the file's device and inode when it exists, else the absolute
// path it will be made at.
struct Identity {
  bool exists = false;
  bool characterDevice = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  bool operator==(const Identity& other) const {
    return exists == other.exists &&
           (exists ? device == other.device && inode == other.inode : path == other.path);
  }
};

Identity identityOf(const std::string& path, bool standardOutput) {
  Identity identity;
  struct stat status {};
  // "-" is identified by the descriptor it is written to, so a path naming the file that standard
  // output is redirected into counts as the same file.
  if (standardOutput ? fstat(StandardOutput::descriptor(), &status) == 0
                     : stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.characterDevice = S_ISCHR(status.st_mode);
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  } else {
    const std::string target = followLinks(path);
    // The file does not exist yet, so only its directory is resolved: "./a.svg" and "a.svg" then
    // give one path.
    identity.path = absolute(directoryOf(target)) + "/" + baseOf(target);
  }
  return identity;
}

// Whether the process may write the existing file: root may write any file, yet a file nobody
// may write is read-only for root as well.
bool writable(const std::string& path, const struct stat& status, int& reason) {
  if (access(path.c_str(), W_OK) != 0) {
    reason = errno;
    return false;
  }
  if ((status.st_mode & 0222) == 0) {
    reason = EACCES;
    return false;
  }
  return true;
}

}  // namespace

// Exclusive locks on the directories the outputs are renamed into, taken in one order by every
// command; a directory that cannot be opened for the lock is renamed into unlocked.
class OutputTransaction::DirectoryLocks {
 public:
  explicit DirectoryLocks(const std::vector<Output>& outputs) {
    std::vector<std::pair<std::pair<dev_t, ino_t>, std::string>> directories;
    for (const Output& output : outputs) {
      if (output.direct) continue;
      const std::string directory = directoryOf(output.target);
      struct stat status {};
      if (stat(directory.c_str(), &status) == 0)
        directories.push_back({{status.st_dev, status.st_ino}, directory});
    }
    // Ordered by device and inode, so two commands sharing two directories cannot each hold one
    // lock while waiting for the other.
    std::sort(directories.begin(), directories.end());
    for (std::size_t k = 0; k < directories.size(); ++k) {
      // One directory spelled two ways, "out" and "./out", is locked once: flock through a second
      // open of it would wait for the first forever.
      if (k > 0 && directories[k].first == directories[k - 1].first) continue;
      const int descriptor =
          ::open(directories[k].second.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (descriptor < 0) continue;
      while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
      }
      descriptors.push_back(descriptor);
    }
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;
  ~DirectoryLocks() {
    // Closing a descriptor releases the lock taken through it.
    for (const int descriptor : descriptors) close(descriptor);
  }

 private:
  std::vector<int> descriptors;
};

// Does nothing after commit(), which leaves the list empty whether it succeeds or fails.
OutputTransaction::~OutputTransaction() { discard(); }

std::size_t OutputTransaction::add(const std::string& path, const std::string& role) {
  Output output;
  output.path = path;
  output.role = role;
  outputs.push_back(std::move(output));
  return outputs.size() - 1;
}

bool OutputTransaction::prepare(Output& output, std::string& error) {
  const std::string& path = output.path;
  if (path == "-") {
    output.direct = true;
    output.directStream = StandardOutput::stream();
    return true;
  }
  struct stat status {};
  const bool exists = stat(path.c_str(), &status) == 0;
  // A link that leads back to itself names no file to replace.
  if (!exists && errno == ELOOP) {
    error = path + ": cannot write: too many levels of links";
    return false;
  }
  if (exists && S_ISDIR(status.st_mode)) {
    error = path + ": cannot write: it is a directory";
    return false;
  }
  if (exists && (!S_ISREG(status.st_mode) || underSystemDescriptors(path))) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    // Once fdopen succeeds the stream owns the descriptor; when it fails the descriptor is closed
    // by hand, after the message has read errno.
    if (descriptor < 0 || (output.directStream = fdopen(descriptor, "wb")) == nullptr) {
      error = path + ": cannot write: " + std::strerror(errno);
      if (descriptor >= 0) close(descriptor);
      return false;
    }
    output.direct = true;
    return true;
  }
  // realpath needs an existing file; for a new one, perhaps named by a dangling link, the links
  // are followed step by step.
  output.target = exists ? absolute(path) : followLinks(path);
  int reason = 0;
  // A rename asks for permission on the directory, not on the file it replaces, so a read-only
  // file has to be refused here.
  if (exists && !writable(output.target, status, reason)) {
    error = path + ": cannot write: " +
            (reason == EACCES ? std::string("the file is read-only") : std::strerror(reason));
    return false;
  }
  output.replaced = std::make_unique<AtomicOutputFile>();
  return output.replaced->open(output.target, error, path);
}

bool OutputTransaction::open(std::string& error) {
  std::vector<Identity> identities;
  // Runs before anything is opened, so a clash leaves no temporary file. identities[k] belongs to
  // outputs[k], which is how the message finds the other role.
  for (const Output& output : outputs) {
    const Identity identity = identityOf(output.path, output.path == "-");
    for (std::size_t other = 0; other < identities.size(); ++other) {
      // Two outputs into one device (/dev/null for both) interleave, as they would in a shell.
      if (identities[other] == identity && !identity.characterDevice) {
        error = output.path + ": " + outputs[other].role + " and " + output.role +
                " name the same file";
        return false;
      }
    }
    identities.push_back(identity);
  }
  for (Output& output : outputs) {
    if (!prepare(output, error)) {
      discard();
      return false;
    }
  }
  return true;
}

// Null until open() has prepared the output. An index that is out of range throws, as does any
// index after commit() or discard() has emptied the list.
std::FILE* OutputTransaction::stream(std::size_t index) const {
  const Output& output = outputs.at(index);
  return output.direct     ? output.directStream
         : output.replaced ? output.replaced->stream()
                           : nullptr;
}

bool OutputTransaction::commit(std::string& error) {
  for (Output& output : outputs) {
    if (output.direct) {
      // ferror may report an earlier write whose errno is long gone; with errno cleared first,
      // such a case is reported as EIO instead of an unrelated reason.
      errno = 0;
      if (std::fflush(output.directStream) != 0 || std::ferror(output.directStream)) {
        error = (output.path == "-" ? std::string("standard output") : output.path) +
                ": cannot write: " + std::strerror(errno != 0 ? errno : EIO);
        // Empties the list being looped over, so the message is built before it and the return
        // must follow at once.
        discard();
        return false;
      }
    } else if (!output.replaced || !output.replaced->finish(error)) {
      discard();
      return false;
    }
  }
  // Another command committing into the same directories waits, so that each leaves all of its
  // outputs or none beside the other's.
  const DirectoryLocks locks(outputs);
  for (Output& output : outputs) {
    if (!output.direct && !output.replaced->replace(error)) {
      discard();
      return false;
    }
  }
  // Needed after success too, to close the direct streams; the locks are still held here and go
  // when the function returns.
  discard();
  return true;
}

void OutputTransaction::discard() {
  for (Output& output : outputs) {
    if (output.replaced) output.replaced->discard();
    // The standard output stream is shared with the rest of the process, so it is left open.
    if (output.directStream != nullptr && output.directStream != StandardOutput::stream())
      std::fclose(output.directStream);
    output.directStream = nullptr;
  }
  outputs.clear();
}

}  // namespace grvhost
