/*
 * Declares the functions that the measure table points to. They share one signature, that of
 * MeasureEntry::compute, so that a table row can hold the address of any of them; a function with
 * other parameters would not fit into a row.
 */
#ifndef GRIVANE_HOST_IGRAPHMEASURES_H
#define GRIVANE_HOST_IGRAPHMEASURES_H

#include <grivane/DoubleProperty.h>

#include "measures/MeasureTable.h"

namespace grvhost {

// The computations of the measure table, each storing a value for every node and, when the edges
// are coloured, every edge.
void degree(const MeasureGraph& graph, grv::DoubleProperty& target);
void inDegree(const MeasureGraph& graph, grv::DoubleProperty& target);
void outDegree(const MeasureGraph& graph, grv::DoubleProperty& target);
void components(const MeasureGraph& graph, grv::DoubleProperty& target);
// Its table entry is marked as needing a directed graph, as are those of inDegree, outDegree,
// hubScore and authorityScore.
void strongComponents(const MeasureGraph& graph, grv::DoubleProperty& target);
void louvainCommunities(const MeasureGraph& graph, grv::DoubleProperty& target);
void leidenCommunities(const MeasureGraph& graph, grv::DoubleProperty& target);
void pagerank(const MeasureGraph& graph, grv::DoubleProperty& target);
void betweenness(const MeasureGraph& graph, grv::DoubleProperty& target);
void closeness(const MeasureGraph& graph, grv::DoubleProperty& target);
void eigenvector(const MeasureGraph& graph, grv::DoubleProperty& target);
void hubScore(const MeasureGraph& graph, grv::DoubleProperty& target);
void authorityScore(const MeasureGraph& graph, grv::DoubleProperty& target);
void coreness(const MeasureGraph& graph, grv::DoubleProperty& target);
void clustering(const MeasureGraph& graph, grv::DoubleProperty& target);

}  // namespace grvhost

#endif
