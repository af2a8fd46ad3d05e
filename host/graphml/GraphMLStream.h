#ifndef GRIVANE_HOST_GRAPHMLSTREAM_H
#define GRIVANE_HOST_GRAPHMLSTREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <grivane/Color.h>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// What the elements of one kind hold of the measure: each distinct value once, an element
// without one as a value of its own. Elements are told by the bits of the number read.
struct StreamValues {
  static constexpr std::size_t none = SIZE_MAX;
  std::unordered_map<std::uint64_t, std::size_t> indexOf;
  // The text each value was read from, by index; that of `absent` is empty.
  std::vector<std::string> texts;
  std::size_t absent = none;
  std::size_t find(bool present, double number) const;
};

// The colours of a run on the value graph, by value index, and the kinds it coloured.
struct StreamColours {
  std::string resultName;
  // The property of the measure as the file names it.
  std::string measure;
  bool coloured[2] = {false, false};  // nodes, edges
  std::vector<grv::Color> colours[2];
};

// Colours a large GraphML file in two passes with memory for its distinct values and a few pieces
// of its text, where the whole document would hold every element. The first pass reads the file
// in pieces on threads as the reader does, and finds the distinct values of the measure and
// whether the stream can be exact: the checks the whole read makes that would end in an error
// or a warning, or that need the whole file (every edge end naming a declared node, the nodes
// before the edges), refuse it with a reason, and the file is then read whole, which says it.
// The second pass reads the pieces again, reads each into a window document of its own with the
// file's keys, colours it by value and writes it as the whole document's writer would.
class GraphMLStream {
 public:
  GraphMLStream(std::string path, ReadLimits limits);
  ~GraphMLStream();
  GraphMLStream(const GraphMLStream&) = delete;
  GraphMLStream& operator=(const GraphMLStream&) = delete;

  // The first pass over the file, for the numeric attribute `measure`; false with `reason`.
  bool scan(const std::string& measure, std::string& reason);
  // After scan: a small GraphML text of the file's head and tail holding one node for each
  // distinct node value and one edge (between the first two nodes) for each distinct edge value,
  // in the order of their indexes.
  std::string valueGraph() const;
  const StreamValues& values(Domain domain) const;
  // The second pass: the file written to `stream` as writeGraphML writes the whole document
  // coloured by `colours`. `head` is the value graph read and run, whose keys are the output's.
  // False with `error`; `fromInput` when it names the input, which changed since the first
  // pass, else the output could not be written.
  bool rewrite(const GraphDocument& head, const StreamColours& colours, std::FILE* stream,
               bool startWriteback, std::string& error, bool& fromInput);

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace grvhost

#endif
