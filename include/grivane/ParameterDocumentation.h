#ifndef GRIVANE_PARAMETERDOCUMENTATION_H
#define GRIVANE_PARAMETERDOCUMENTATION_H

#include <string>

#include <grivane/CoreExport.h>

namespace grv {

// The prose of a parameter's generated HTML documentation (ParameterDescription::getHelp): the
// text of its paragraphs, or all of its text when it has none; the input unchanged when it is not
// well-formed.
GRIVANE_CORE_EXPORT std::string parameterDocumentationText(const std::string& html);

}  // namespace grv

#endif
