/*
 * Gathers Graphviz's messages in one process-wide string through cgraph's error hook and sorts
 * them by prefix when asked. Each constructor clears that string, so only one object should live
 * at a time.
 */
#include "GraphvizMessages.h"

#include <sstream>

#include <graphviz/cgraph.h>

namespace grvhost {

namespace {

std::string collected;
agusererrf previousHook = nullptr;

int collect(char* message) {
  // A message may come in several pieces, so they are joined here and split into lines only when
  // read.
  collected += message;
  return 0;
}

std::vector<std::string> linesWithPrefix(const std::string& prefix) {
  std::istringstream lines(collected);
  std::string line;
  std::vector<std::string> found;
  while (std::getline(lines, line)) {
    // Lines without the prefix, continuations included, are left out.
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    line.erase(0, prefix.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) found.push_back(line);
  }
  return found;
}

}  // namespace

GraphvizMessages::GraphvizMessages() {
  collected.clear();
  agreseterrors();
  previousHook = agseterrf(collect);
}

GraphvizMessages::~GraphvizMessages() { agseterrf(previousHook); }

std::string GraphvizMessages::errors() const {
  std::string joined;
  for (const std::string& line : linesWithPrefix("Error: "))
    joined += (joined.empty() ? "" : "; ") + line;
  return joined;
}

std::vector<std::string> GraphvizMessages::warnings() const { return linesWithPrefix("Warning: "); }

}  // namespace grvhost
