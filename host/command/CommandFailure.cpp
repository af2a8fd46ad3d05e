/*
 * Builds a list for messages, adding a separator only once the text holds something.
 */
#include "command/CommandFailure.h"

namespace grvhost {

std::string joined(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace grvhost
