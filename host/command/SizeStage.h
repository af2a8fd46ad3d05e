#ifndef GRIVANE_HOST_SIZESTAGE_H
#define GRIVANE_HOST_SIZESTAGE_H

#include <optional>
#include <string>

#include "document/GraphDocument.h"
#include "document/NodeSizes.h"

namespace grvhost {

// What --size asks for, and what the run's own measure is, so that the two can be one.
struct SizeRequest {
  // A numeric node attribute or a measure of the measure table; empty: none.
  std::string size;
  // The run's --measure and the property it was computed into; empty when none.
  std::string measure;
  std::string measureProperty;
  std::optional<unsigned int> seed;
  std::string weight;
  bool exact = false;
};

// The nodes' sizes: from the node attribute of that name, else from the measure of that name,
// computed here unless it is the run's own measure, and left out of the outputs. Throws a
// CommandFailure naming the option and the attribute when the graph has no such attribute or
// measure, or the attribute holds no numbers.
NodeSizes sizeNodes(GraphDocument& document, const SizeRequest& request);

}  // namespace grvhost

#endif
