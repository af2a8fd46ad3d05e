#ifndef GRIVANE_TESTS_TESTFILES_H
#define GRIVANE_TESTS_TESTFILES_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A directory of its own under the system's temporary directory, removed with what it holds.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "grivane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

inline void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// The rows of the README's table under the header line `header`: the lines after its separator
// line up to the first that is no table row.
inline std::vector<std::string> readmeTableRows(const std::string& header) {
  std::istringstream readme(readFile(GRIVANE_README));
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(readme, line) && line != header) {
  }
  std::getline(readme, line);
  while (std::getline(readme, line) && line.rfind("|", 0) == 0) rows.push_back(line);
  return rows;
}

#endif
