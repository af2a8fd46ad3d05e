#ifndef GRIVANE_HOST_GRAPHMLSTREAMWRITER_H
#define GRIVANE_HOST_GRAPHMLSTREAMWRITER_H

#include <cstddef>
#include <string>
#include <vector>

#include "document/GraphDocument.h"
#include "xml/XmlOutput.h"

namespace grvhost {

// Writes GraphML whose elements come a window at a time, byte for byte as writeGraphML writes the
// whole: the head and the tail of one document (declarations, keys, the graph's tags and data,
// the root's data), and between them the elements of window documents that have the head's
// columns, in the same order, each window's nodes before its edges.
class GraphMLStreamWriter {
 public:
  // `head` outlives the writer.
  explicit GraphMLStreamWriter(const GraphDocument& head);
  // Also gives the columns without a key the ids of the keys made for them.
  void writeHead(XmlOutput& out);
  // The first `nodes` nodes of `window`, then all its edges; on any thread, after writeHead.
  void writeWindow(XmlOutput& out, const GraphDocument& window, std::size_t nodes) const;
  void writeTail(XmlOutput& out) const;

 private:
  const GraphDocument& head;
  // Per kind, the key id made for each column that has none.
  std::vector<std::string> newKeyIds[2];
};

}  // namespace grvhost

#endif
