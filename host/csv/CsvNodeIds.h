#ifndef GRIVANE_HOST_CSVNODEIDS_H
#define GRIVANE_HOST_CSVNODEIDS_H

#include <string>
#include <utility>
#include <vector>

#include <grivane/Graph.h>

#include "csv/CsvReader.h"
#include "csv/CsvScan.h"
#include "xml/NodeIdIndex.h"

namespace grvhost {

// The node of each edge's source and target, by edge.
using Ends = std::vector<std::pair<grv::node, grv::node>>;

// The node table's ids indexed in its order, a node each; false at the first row without an id
// or with an id an earlier row has, with the message naming that row.
bool indexInOrder(const CsvText& input, const Table& table, TableScan& scan, NodeIdIndex& index,
                  std::vector<std::string>& ids, std::string& error);
// The same a piece on each thread, each row's node known from the rows before its piece; false
// when any row has no id or one that another row has, the index then of no use.
bool indexOnThreads(const Table& table, unsigned int threads, NodeIdIndex& index,
                    std::vector<std::string>& ids);
// The node of each edge's ends, a node added for an id the node table does not list, in the
// order the ends come; those the node table `listed` are looked up first on `threads`.
bool findEnds(const CsvText& input, const Table& table, TableScan& scan, bool listed,
              unsigned int threads, NodeIdIndex& index, std::vector<std::string>& ids, Ends& ends,
              std::string& error);

}  // namespace grvhost

#endif
