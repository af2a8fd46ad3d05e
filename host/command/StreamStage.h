#ifndef GRIVANE_HOST_STREAMSTAGE_H
#define GRIVANE_HOST_STREAMSTAGE_H

#include <cstddef>
#include <string>

#include "command/ApplyCommand.h"
#include "command/RunStage.h"
#include "command/WriteStage.h"

namespace grvhost {

// The size above which `apply` streams a file it can stream, unless told: a file whose whole
// document would take more than half of the machine's memory.
std::size_t streamedAbove();

// Colours the input in two passes (graphml/GraphMLStream) where that gives the bytes the
// in-memory path would: GraphML in and out, no measure of the whole graph, and a plug-in that
// declares its results value-wise (grv::Algorithm::valueWise). The plug-in runs on the graph of
// the distinct values. False when the run is left to the in-memory path, having said why in
// one line when --stream asked for the stream; throws a CommandFailure or a UsageError as the
// stages do.
bool applyStreamed(const ApplyOptions& request, const std::string& input, const RunRequest& run,
                   WriteStage& outputs);

}  // namespace grvhost

#endif
