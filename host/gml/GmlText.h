#ifndef GRIVANE_HOST_GMLTEXT_H
#define GRIVANE_HOST_GMLTEXT_H

#include <string>
#include <string_view>

namespace grvhost {

// GML strings carry quotes, ampersands and characters beyond ASCII as HTML entities, as NetworkX
// and igraph write them: `&quot;`, `&amp;`, `&lt;`, `&gt;`, `&apos;`, `&#N;` and `&#xH;` are
// decoded; any other `&` stays as it is.
std::string decodeGmlString(std::string_view text);
// The text as a GML string's content, in ASCII: `"` and `&` as entities, characters beyond
// ASCII as `&#N;`.
std::string encodeGmlString(std::string_view text);

}  // namespace grvhost

#endif
