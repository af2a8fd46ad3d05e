#ifndef GRIVANE_HOST_ORDEREDCHUNKS_H
#define GRIVANE_HOST_ORDEREDCHUNKS_H

#include <cstddef>
#include <functional>

#include "xml/XmlOutput.h"

namespace grvhost {

// Formats the chunks 0 .. chunks - 1 of a text on `workers` threads, each chunk into buffers of
// its own, and writes them to `out` in the chunks' order: `format(chunk, into)` runs on a worker,
// `written(chunk)` on the calling thread once the chunk is out. A few buffers per worker are in
// flight at most, however large the chunks. When the system starts no thread, the calling thread
// formats the chunks into `out` itself. Returns once every chunk is written, or early when
// `out` fails; an exception thrown by `format` or `written` is thrown on here. No worker is left
// running on any path.
void writeChunksInOrder(XmlOutput& out, std::size_t chunks, unsigned int workers,
                        const std::function<void(std::size_t, XmlOutput&)>& format,
                        const std::function<void(std::size_t)>& written);

}  // namespace grvhost

#endif
