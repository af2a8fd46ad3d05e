#ifndef GRIVANE_HOST_RESULTRECORDER_H
#define GRIVANE_HOST_RESULTRECORDER_H

#include <string>
#include <vector>

#include <grivane/ColorProperty.h>
#include <grivane/PropertyObserver.h>

#include "document/GraphDocument.h"

namespace grvhost {

// Watches the result property while a plug-in runs and records which nodes and edges it gave a
// value, so that the command writes exactly what the run wrote, whatever the plug-in's
// parameters say. A value set on all elements of a kind at once counts for each of them.
class ResultRecorder final : public grv::PropertyObserver {
 public:
  explicit ResultRecorder(grv::ColorProperty& result);
  ResultRecorder(const ResultRecorder&) = delete;
  ResultRecorder& operator=(const ResultRecorder&) = delete;
  ~ResultRecorder() override;

  void afterSetNodeValue(grv::PropertyInterface*, const grv::node n) override;
  void afterSetEdgeValue(grv::PropertyInterface*, const grv::edge e) override;
  void afterSetAllNodeValue(grv::PropertyInterface*) override { nodes.all = true; }
  void afterSetAllEdgeValue(grv::PropertyInterface*) override { edges.all = true; }

  // Whether the run wrote a value on any element of that kind.
  bool wrote(Domain domain) const;
  // Makes the document's result column hold a value for each element the run wrote, besides
  // those that already had one.
  void record(GraphDocument& document, const std::string& resultName) const;

 private:
  struct Written {
    bool all = false;
    std::vector<bool> ids;
    bool any() const;
  };
  static void mark(Written& written, unsigned int id);
  const Written& of(Domain domain) const { return domain == Domain::Node ? nodes : edges; }

  grv::ColorProperty& result;
  Written nodes;
  Written edges;
};

}  // namespace grvhost

#endif
