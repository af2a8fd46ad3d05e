#ifndef GRIVANE_HOST_CHILDTAGS_H
#define GRIVANE_HOST_CHILDTAGS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace grvhost {

namespace childtags {

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether only blanks lie between a '>' and `at`.
inline bool afterTag(std::string_view text, std::size_t at) {
  while (at > 0 && blank(text[at - 1])) --at;
  return at > 0 && text[at - 1] == '>';
}

}  // namespace childtags

// The start tags before which a large document is cut into pieces of its children: a tag of one
// of the children's names after a '>' and blanks only. A cut there is tried; one inside a
// comment, a CDATA section, an attribute or another element leaves an unclosed construct on one
// side, which pugixml refuses, and the document is then parsed whole.
// `Children::names` lists the names, as `static constexpr std::string_view names[]` (for a
// GraphML graph "node" and "edge"): constants of the type, so that the scan over a large text
// compares each tag with constants.
template <typename Children>
class ChildTags {
 public:
  static constexpr std::size_t kinds = std::size(Children::names);
  // How many tags of each name, in the order of `names`.
  using Counts = std::array<std::size_t, kinds>;

  // The text must outlive the tags.
  explicit ChildTags(std::string_view text) : text(text) {}

  // The first such tag in [from, end), or npos.
  std::size_t next(std::size_t from, std::size_t end) const {
    std::size_t which = 0;
    return next(from, end, which);
  }

  // The tags in [from, to), counted on `threads` threads: the elements a reading will meet, so
  // that what holds them is made at its size once instead of growing through every doubling.
  // Tags in a comment or after text are miscounted, which costs no more than that growth.
  Counts count(std::size_t from, std::size_t to, unsigned int threads) const {
    const std::size_t share = (to - from) / std::max(threads, 1u) + 1;
    std::vector<Counts> counts(std::max(threads, 1u));
    std::vector<std::thread> workers;
    try {
      for (unsigned int index = 1; index < counts.size(); ++index) {
        const std::size_t begin = std::min(to, from + index * share);
        const std::size_t end = std::min(to, begin + share);
        workers.emplace_back([&, index, begin, end] { counts[index] = countIn(begin, end); });
      }
    } catch (const std::system_error&) {
      // Fewer threads: what they did not count is counted here.
      for (std::thread& worker : workers) worker.join();
      return countIn(from, to);
    }
    counts[0] = countIn(from, std::min(to, from + share));
    for (std::thread& worker : workers) worker.join();
    Counts total{};
    for (const Counts& counted : counts)
      for (std::size_t which = 0; which < kinds; ++which) total[which] += counted[which];
    return total;
  }

 private:
  // Whether the tag at `at`, a '<', has the name `Which`.
  template <std::size_t Which>
  bool named(std::size_t at) const {
    constexpr std::string_view name = Children::names[Which];
    if (at + name.size() + 2 > text.size() ||
        std::memcmp(text.data() + at + 1, name.data(), name.size()) != 0)
      return false;
    const char next = text[at + 1 + name.size()];
    return childtags::blank(next) || next == '/' || next == '>';
  }
  template <std::size_t... Which>
  bool childAt(std::size_t at, std::size_t& which, std::index_sequence<Which...>) const {
    if (text[at] != '<') return false;
    if (!((named<Which>(at) && (which = Which, true)) || ...)) return false;
    return childtags::afterTag(text, at);
  }
  std::size_t next(std::size_t from, std::size_t end, std::size_t& which) const {
    for (std::size_t at = from; at < end;) {
      const void* found = std::memchr(text.data() + at, '<', end - at);
      if (found == nullptr) return std::string_view::npos;
      at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      if (childAt(at, which, std::make_index_sequence<kinds>())) return at;
      ++at;
    }
    return std::string_view::npos;
  }
  Counts countIn(std::size_t from, std::size_t to) const {
    Counts counted{};
    std::size_t which = 0;
    for (std::size_t at = next(from, to, which); at != std::string_view::npos;
         at = next(at + 1, to, which))
      ++counted[which];
    return counted;
  }

  std::string_view text;
};

// Where the children of the last element named `name` end: its last end tag, after a '>' and
// blanks only; npos when there is none. End tags of longer names that start with this one
// ("</graphml" for "graph") are passed over.
inline std::size_t lastEndTag(std::string_view text, std::string_view name) {
  const std::string tag = "</" + std::string(name);
  const std::size_t size = text.size();
  std::size_t tail = size;
  do tail = tail == 0 ? std::string_view::npos : text.rfind(tag, tail - 1);
  while (tail != std::string_view::npos && tail + tag.size() < size &&
         !childtags::blank(text[tail + tag.size()]) && text[tail + tag.size()] != '>');
  if (tail == std::string_view::npos) return tail;
  return childtags::afterTag(text, tail) ? tail : std::string_view::npos;
}

}  // namespace grvhost

#endif
