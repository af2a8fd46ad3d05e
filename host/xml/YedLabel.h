#ifndef GRIVANE_HOST_YEDLABEL_H
#define GRIVANE_HOST_YEDLABEL_H

#include <string>

namespace grvhost {

// The text of the first yEd NodeLabel in a node's markup (yEd keeps its labels inside its own
// node elements, not in a GraphML attribute); empty when it has none.
std::string yEdLabel(const std::string& markup);

}  // namespace grvhost

#endif
