#ifndef GRIVANE_HOST_INPUTFILE_H
#define GRIVANE_HOST_INPUTFILE_H

#include <cstddef>
#include <string>

namespace grvhost {

// Reads a whole file; false with a message naming the file and the system's reason.
bool readWholeFile(const std::string& path, std::string& contents, std::string& error);

// Reads up to `bytes` from the start of a regular file, to tell its format; a file of another
// kind (a pipe, a device) gives nothing, since what is read of it would be lost to its reader.
// False with a message naming the file and the system's reason.
bool readFileHead(const std::string& path, std::size_t bytes, std::string& head,
                  std::string& error);

}  // namespace grvhost

#endif
