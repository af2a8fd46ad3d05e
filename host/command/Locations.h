#ifndef GRIVANE_HOST_LOCATIONS_H
#define GRIVANE_HOST_LOCATIONS_H

#include <string>

namespace grvhost {

// Where the command finds what ships with it: the installed location beside the executable when
// there is one, else the build tree it was built in.
std::string defaultPluginDirectory();
std::string bundledExample();

}  // namespace grvhost

#endif
