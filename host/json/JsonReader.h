#ifndef GRIVANE_HOST_JSONREADER_H
#define GRIVANE_HOST_JSONREADER_H

#include <cstddef>
#include <string>

#include "document/GraphDocument.h"
#include "document/ReadLimits.h"

namespace grvhost {

// Reads a graph in NetworkX's node-link form (`nodes` with `id`, `links` or `edges` with `source`
// and `target`) or in Cytoscape.js's (`elements: {nodes, edges}`, each element's members in
// `data`), told apart by content. Every member but the id and the ends is a column, its values
// kept with their JSON types; a column whose values are all numbers is numbers, all #rrggbb
// colours, else text. An edge to a node not listed adds the node, with one warning. On failure
// `error` names the file, the line and column and what is wrong, and `document` is left as it
// was.
bool readJsonFile(const std::string& path, GraphDocument& document, std::string& error,
                  const ReadLimits& limits = ReadLimits());
bool readJsonBuffer(const char* data, std::size_t size, const std::string& displayName,
                    GraphDocument& document, std::string& error,
                    const ReadLimits& limits = ReadLimits());

}  // namespace grvhost

#endif
