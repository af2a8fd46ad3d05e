#ifndef GRIVANE_HOST_CONFINEDDIRECTORY_H
#define GRIVANE_HOST_CONFINEDDIRECTORY_H

#include <string>

namespace grvhost {

// What a picture may read of a directory: a new directory holding a link to each regular file of
// `directory` whose real path lies inside it, and nothing for a link that leads elsewhere.
// Graphviz reads files by their base name from the directories it is given, following links:
// given this one, a link in the input's directory cannot take it outside. Removed with what it
// holds when dropped; empty (no file at all) when it cannot be made.
class ConfinedDirectory {
 public:
  explicit ConfinedDirectory(const std::string& directory);
  ConfinedDirectory(const ConfinedDirectory&) = delete;
  ConfinedDirectory& operator=(const ConfinedDirectory&) = delete;
  ~ConfinedDirectory();

  // The new directory; empty when it could not be made.
  const std::string& path() const { return confined; }

 private:
  std::string confined;
};

}  // namespace grvhost

#endif
