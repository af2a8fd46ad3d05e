#ifndef GRIVANE_HOST_STANDARDOUTPUT_H
#define GRIVANE_HOST_STANDARDOUTPUT_H

#include <cstdio>

namespace grvhost {

// Standard output as the command's own output. Once claimed, what anything else in the process
// prints there (a plug-in's printf, a library's message) goes to standard error instead, so that
// a graph or a legend written to standard output holds nothing else.
namespace StandardOutput {

// Moves standard output to a descriptor of the command's own and points descriptor 1, and with it
// `stdout`, at standard error. Claiming again changes nothing.
void claim();
// The stream the command writes standard output with: `stdout` until claimed.
std::FILE* stream();
// The descriptor of the command's standard output: 1 until claimed.
int descriptor();

}  // namespace StandardOutput

}  // namespace grvhost

#endif
