#ifndef GRIVANE_HOST_VIEWPAGE_H
#define GRIVANE_HOST_VIEWPAGE_H

#include <string_view>

namespace grvhost {

// The view's page with its scripts, styles and licences inlined, built from host/html/page at
// build time: what comes before the graph's data (inside a JSON script element) and after it.
std::string_view viewPageBeforeData();
std::string_view viewPageAfterData();

}  // namespace grvhost

#endif
