#ifndef GRIVANE_HOST_TEMPORARYFILES_H
#define GRIVANE_HOST_TEMPORARYFILES_H

#include <string>

namespace grvhost {

// The temporary files the process has made and not yet renamed or removed. When the process is
// stopped by SIGINT, SIGTERM, SIGHUP or SIGPIPE, or crashes (SIGSEGV, SIGBUS, SIGABRT, SIGFPE,
// SIGILL, where no other handler is installed), the handler removes them and raises the signal
// again with its default action, so that the process ends as it would have without the handler
// and leaves no temporary file behind. The handler only calls getpid, unlink, sigaction and
// raise; a forked child that inherits it removes nothing of its parent's. A library ending the
// process with exit() has them removed as well.
namespace TemporaryFiles {

// Registers `path`; the handlers are installed at the first registration. Returns a slot to
// forget it by, or -1 when every slot is taken (the file is then removed only on normal paths).
int remember(const std::string& path);
// Forgets the file of `slot` (after it was renamed or removed); -1 is ignored.
void forget(int slot);

}  // namespace TemporaryFiles

}  // namespace grvhost

#endif
