#ifndef GRIVANE_HOST_RUNSTAGE_H
#define GRIVANE_HOST_RUNSTAGE_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/GraphDocument.h"
#include "measures/Binning.h"
#include "measures/PreparedMeasure.h"

namespace grvhost {

struct RunRequest {
  std::string pluginName;
  // The input's name, for messages.
  std::string inputName;
  std::vector<std::string> parameters;  // NAME=VALUE
  // The measure the command computed, and the property it went into; empty when none.
  std::string computedMeasure;
  std::string computedProperty;
  std::optional<long> bins;
  BinningMethod binning = BinningMethod::Quantile;
  std::string resultName;
  std::optional<unsigned int> seed;  // pins the framework's random generator
  // Computes the measure once the run knows whether it colours edges; returns the attribute the
  // edges were weighed by, empty when none. Unset when the command computes none.
  std::function<std::string(bool forEdges)> computeMeasure;
};

// What the run made: the kinds it coloured, the measure it coloured by and what that means.
struct RunResult {
  bool onNodes = false;
  bool onEdges = false;
  // The property holding the measure as the plug-in got it; empty when it takes none.
  std::string metricName;
  MeasureMeaning meaning;
  // The run says its colours follow a colour map.
  bool gradient = false;
  // The run chose its colours for a dark background (its switch "dark" was on).
  bool dark = false;
};

// Creates the plug-in, gives it the parameters and the measure, runs it on the document's graph
// and records in the document which elements the run coloured. Throws a CommandFailure or a
// UsageError naming what cannot be done.
RunResult runPlugin(GraphDocument& document, const RunRequest& request);

// The property the plug-in reads its measure from unless told otherwise: where --measure goes.
// Throws a UsageError when the plug-in takes no measure.
std::string measurePropertyOf(const std::string& pluginName);
// The name of the plug-in's parameter that takes the measure; empty when it takes none.
std::string measureParameterOf(const std::string& pluginName);

}  // namespace grvhost

#endif
