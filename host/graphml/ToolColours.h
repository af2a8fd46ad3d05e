#ifndef GRIVANE_HOST_TOOLCOLOURS_H
#define GRIVANE_HOST_TOOLCOLOURS_H

#include <string>

#include <grivane/Color.h>

#include "document/GraphDocument.h"

namespace grvhost {

// Where a GraphML value holds the colour field of the tool that wrote it, sets that field to
// `colour` so the tool shows the new colours: yEd's <y:Fill color> in a node's graphics and
// <y:LineStyle color> in an edge's, Gephi's <viz:color r g b a>. Returns false and leaves
// `markup` alone when it holds no such field.
bool repaintToolMarkup(std::string& markup, Domain domain, const grv::Color& colour);

}  // namespace grvhost

#endif
