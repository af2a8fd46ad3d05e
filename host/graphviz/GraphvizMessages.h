#ifndef GRIVANE_HOST_GRAPHVIZMESSAGES_H
#define GRIVANE_HOST_GRAPHVIZMESSAGES_H

#include <string>
#include <vector>

namespace grvhost {

// Collects what Graphviz reports while one object lives, instead of letting it print, so that a
// failure can be told with the file it concerns. Graphviz keeps this hook process-wide.
class GraphvizMessages {
 public:
  GraphvizMessages();
  GraphvizMessages(const GraphvizMessages&) = delete;
  GraphvizMessages& operator=(const GraphvizMessages&) = delete;
  ~GraphvizMessages();

  // The error lines, each without Graphviz's "Error: " prefix, joined with "; ".
  std::string errors() const;
  // The warning lines, each without its "Warning: " prefix.
  std::vector<std::string> warnings() const;
};

}  // namespace grvhost

#endif
