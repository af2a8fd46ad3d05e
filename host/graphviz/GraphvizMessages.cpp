#include "GraphvizMessages.h"

#include <sstream>

#include <graphviz/cgraph.h>

namespace grvhost {

namespace {

std::string collected;
agusererrf previousHook = nullptr;

int collect(char* message) {
  collected += message;
  return 0;
}

std::string linesWithPrefix(const std::string& prefix) {
  std::istringstream lines(collected);
  std::string line;
  std::string joined;
  while (std::getline(lines, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    line.erase(0, prefix.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  return joined;
}

}  // namespace

GraphvizMessages::GraphvizMessages() {
  collected.clear();
  agreseterrors();
  previousHook = agseterrf(collect);
}

GraphvizMessages::~GraphvizMessages() { agseterrf(previousHook); }

std::string GraphvizMessages::errors() const { return linesWithPrefix("Error: "); }

std::string GraphvizMessages::warnings() const { return linesWithPrefix("Warning: "); }

}  // namespace grvhost
