#ifndef GRIVANE_HOST_CATEGORIES_H
#define GRIVANE_HOST_CATEGORIES_H

#include <string>

#include <grivane/DoubleProperty.h>

#include "document/GraphDocument.h"
#include "document/ValueLabels.h"

namespace grvhost {

// Whether nodes or edges have a text or boolean attribute `name` (numbers and colours are not
// categories).
bool hasCategories(const GraphDocument& document, const std::string& name);

// Makes a text or boolean attribute a measure: each distinct value becomes an ordinal number,
// from 0 in byte order of its UTF-8 text (so false before true), written into `target` for the
// nodes and edges that have it, NaN for those that do not; `labels` gets each number's text.
// Nodes and edges share one numbering. GraphML booleans written as 0 and 1 count as false and
// true.
void makeCategories(const GraphDocument& document, const std::string& name,
                    grv::DoubleProperty& target, ValueLabels& labels);

}  // namespace grvhost

#endif
