/*
 * Fills a fresh temporary directory with symbolic links to regular files of a given one and
 * deletes it on destruction; the stored path stays empty until the directory exists.
 */
#include "graphviz/ConfinedDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace grvhost {

ConfinedDirectory::ConfinedDirectory(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code failed;
  const fs::path real = fs::canonical(directory, failed);
  if (failed) return;
  std::string pattern = (fs::temp_directory_path(failed) / "grivane-files-XXXXXX").string();
  if (failed || mkdtemp(pattern.data()) == nullptr) return;
  confined = pattern;
  for (const fs::directory_entry& entry : fs::directory_iterator(real, failed)) {
    std::error_code unreadable;
    const fs::path target = fs::canonical(entry.path(), unreadable);
    // Both sides are resolved paths, so a link counts by where it ends: with /data/in given, one
    // leading to /data/in/sub/a is left out, its parent being /data/in/sub.
    if (unreadable || target.parent_path() != real || !fs::is_regular_file(target, unreadable))
      continue;
    // A file whose link cannot be made is left out, as one outside would be.
    const fs::path link = fs::path(confined) / entry.path().filename();
    if (symlink(target.c_str(), link.c_str()) != 0) continue;
  }
}

ConfinedDirectory::~ConfinedDirectory() {
  if (confined.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(confined, ignored);
}

}  // namespace grvhost
