#include "ResultRecorder.h"

#include <algorithm>

#include <grivane/Graph.h>

namespace grvhost {

ResultRecorder::ResultRecorder(grv::ColorProperty& result) : result(result) {
  // Room for every element the graph has, so that marking one is setting its bit.
  if (const grv::Graph* graph = result.getGraph()) {
    nodes.ids.resize(graph->numberOfNodes(), false);
    edges.ids.resize(graph->numberOfEdges(), false);
  }
  result.addObserver(this);
}

ResultRecorder::~ResultRecorder() { result.removeObserver(this); }

void ResultRecorder::mark(Written& written, unsigned int id) {
  if (id >= written.ids.size()) written.ids.resize(id + 1, false);
  written.ids[id] = true;
}

void ResultRecorder::afterSetNodeValue(grv::PropertyInterface*, const grv::node n) {
  mark(nodes, n.id);
}

void ResultRecorder::afterSetEdgeValue(grv::PropertyInterface*, const grv::edge e) {
  mark(edges, e.id);
}

bool ResultRecorder::Written::any() const {
  return all || std::find(ids.begin(), ids.end(), true) != ids.end();
}

bool ResultRecorder::wrote(Domain domain) const { return of(domain).any(); }

void ResultRecorder::record(GraphDocument& document, const std::string& resultName) const {
  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    const Written& written = of(domain);
    const std::size_t elements = domain == Domain::Node ? document.graph().numberOfNodes()
                                                        : document.graph().numberOfEdges();
    // Written one by one or all at once, every element holds the run's colour: the result is
    // the kind's computed colour, which writers also give to other tools' colour fields.
    const bool everyElement =
        written.all || (elements > 0 && written.ids.size() >= elements &&
                        std::find(written.ids.begin(), written.ids.begin() + elements, false) ==
                            written.ids.begin() + elements);
    if (everyElement) {
      document.markComputed(domain, resultName, AttributeKind::Colour);
    } else if (written.any()) {
      AttributeColumn& column = document.column(domain, resultName, AttributeKind::Colour);
      column.kind = AttributeKind::Colour;
      const std::size_t count = std::min(written.ids.size(), column.present.size());
      for (std::size_t id = 0; id < count; ++id)
        if (written.ids[id]) column.present[id] = true;
    }
  }
}

}  // namespace grvhost
