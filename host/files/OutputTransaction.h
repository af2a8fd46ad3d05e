#ifndef GRIVANE_HOST_OUTPUTTRANSACTION_H
#define GRIVANE_HOST_OUTPUTTRANSACTION_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/AtomicOutputFile.h"

namespace grvhost {

// The outputs of one command, replaced all together or not at all.
//
// open() checks every output before anything is written: an output that cannot be written
// (missing directory, read-only file, a directory), or two outputs naming one file (the same
// path, or through links the same file), fails the whole transaction with one message. Regular
// files, new or existing, are written to temporary files; a symbolic link is followed, so that
// the file it points to is replaced and the link kept. What is not a regular file (standard
// output as "-", devices, FIFOs, and the descriptor files under /dev and /proc) is written
// directly: it is never renamed over, and a write error there fails the transaction.
//
// commit() finishes every output, and only when all are complete renames the temporary files
// into place, holding locks on their directories meanwhile, so that two commands writing the same
// outputs each leave all of theirs or none. On any failure, and on destruction without a commit,
// the temporary files are removed and the existing files keep their contents.
class OutputTransaction {
 public:
  OutputTransaction() = default;
  OutputTransaction(const OutputTransaction&) = delete;
  OutputTransaction& operator=(const OutputTransaction&) = delete;
  ~OutputTransaction();

  // Adds an output; `role` names the option it came from, for messages ("-o", "--legend").
  // Returns its index for stream().
  std::size_t add(const std::string& path, const std::string& role);
  // Checks and opens every output added; false with a message naming the output.
  bool open(std::string& error);
  std::FILE* stream(std::size_t index) const;
  // Whether the output is a temporary file, synced once complete before it replaces the file.
  bool synced(std::size_t index) const { return !outputs.at(index).direct; }
  bool commit(std::string& error);
  // Removes the temporary files and closes the direct outputs.
  void discard();

 private:
  struct Output {
    std::string path;
    std::string role;
    // Where the data goes: the file a link points to, or the path itself.
    std::string target;
    bool direct = false;
    std::FILE* directStream = nullptr;
    std::unique_ptr<AtomicOutputFile> replaced;
  };

  class DirectoryLocks;

  bool prepare(Output& output, std::string& error);

  std::vector<Output> outputs;
};

}  // namespace grvhost

#endif
