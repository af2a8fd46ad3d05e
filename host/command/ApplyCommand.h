#ifndef GRIVANE_HOST_APPLYCOMMAND_H
#define GRIVANE_HOST_APPLYCOMMAND_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/ReadLimits.h"

namespace CLI {
class App;
}

namespace grvhost {

struct ApplyOptions {
  std::string pluginName;
  std::string input;                    // empty: the bundled example
  std::string nodes;                    // a node table beside an edge table; empty: none
  std::string output;                   // empty: GraphML on standard output
  std::vector<std::string> parameters;  // NAME=VALUE
  std::string measure;                  // empty, or a measure of the measure table
  std::string weight;                   // the measure's edge weights; "none"; empty: "weight"
  bool exact = false;                   // betweenness from every source
  std::optional<long> bins;             // classes to make of the measure
  std::string binning = "quantile";     // quantile, equal or log
  std::string resultName = "viewColor";
  std::optional<unsigned int> seed;
  std::string legend;  // empty: none; "-": standard output
  std::string size;    // a numeric node attribute or measure sizing the nodes; empty: none
  std::string layout;  // a Graphviz layout engine for pictures; empty: chosen by size
  bool allowLocalFiles = false;  // pictures may draw files from the input's directory
  ReadLimits limits;
  std::string from;  // a format read, in any letter case; empty: told by name or content
  std::string to;    // a format written; empty: told by the output's name
  // Read and write in two passes (true), in memory (false); unset: by the input's size.
  std::optional<bool> stream;
};

// Reads the graph, applies the colour plug-in and writes what was asked for. Returns the exit
// status; every failure is one message on standard error and leaves existing outputs untouched.
int runApply(const ApplyOptions& request);

// Adds the `apply` subcommand with its options; once it is parsed, `run` runs it.
void addApplyCommand(CLI::App& parent, std::function<int()>& run);

}  // namespace grvhost

#endif
