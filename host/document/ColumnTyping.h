#ifndef GRIVANE_HOST_COLUMNTYPING_H
#define GRIVANE_HOST_COLUMNTYPING_H

#include "document/GraphDocument.h"

namespace grvhost {

// Gives a column read as text the kind its values show: numbers when every value present reads
// as a number, colours when every one is #rrggbb or #rrggbbaa, else text; a column of numbers or
// colours fills the graph's property of its name and keeps its texts, so that a writer gives an
// unchanged value back as it was read. A name held by a property of another kind stays text.
// Numbers all whole are declared long to the formats that type their keys, others double.
void typeColumn(GraphDocument& document, Domain domain, AttributeColumn& column);

}  // namespace grvhost

#endif
