#ifndef GRIVANE_HOST_PREPAREDMEASURE_H
#define GRIVANE_HOST_PREPAREDMEASURE_H

#include <optional>
#include <string>
#include <vector>

#include <grivane/DoubleProperty.h>

#include "document/GraphDocument.h"
#include "document/ValueLabels.h"
#include "measures/Binning.h"

namespace grvhost {

// What the command made of the measure before the run: the name the legend is titled by, and
// the labels of the values it made (categories, classes).
struct MeasureMeaning {
  std::string title;
  std::string categories;  // the text or boolean attribute coloured, if one is
  ValueLabels labels;
};

// How the measure is handed to the plug-in.
struct MeasurePreparation {
  // The attribute of the file the measure holds; empty for a computed measure, which has a value
  // everywhere it means one.
  std::string attribute;
  std::optional<long> bins;  // classes to make of the values
  BinningMethod binning = BinningMethod::Quantile;
  // The kinds to be coloured.
  bool onNodes = true;
  bool onEdges = false;
};

// Fills `prepared` with the measure as the plug-in gets it: the values the file or the command
// gave, NaN (missing) where an element has none, and with bins the class of each value, whose
// labels go into `meaning`. `warnings` gets a line when a coloured kind has no value at all while
// the other kind has. False with a message when no classes can be made.
bool prepareMeasure(const GraphDocument& document, const grv::DoubleProperty& measure,
                    const MeasurePreparation& preparation, grv::DoubleProperty& prepared,
                    MeasureMeaning& meaning, std::vector<std::string>& warnings,
                    std::string& error);

}  // namespace grvhost

#endif
