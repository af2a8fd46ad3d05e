// The machine's limit for `grivane apply Tintspread IN.graphml --param metric=KEY --seed S -o
// OUT.graphml` on the files bench/make_large_graph.py writes: the same output bytes by the
// shortest way we know. The input is mapped and cut at line ends into one share per thread; each
// thread scans its tags by hand (no tree), parses the values and adds its nodes' names to the name
// table of the thread that owns their hash; the edges' ends are looked up there; the distinct
// values are sorted and coloured as the plug-in colours them; each thread formats its share into
// buffers written with pwrite at offsets worked out before, and the file is synced and renamed
// into place. It reads only that shape of file (every node one value of KEY, no nested graph,
// text without entities) and says so otherwise.
//
// usage: apply_limit IN.graphml KEY SEED OUT.graphml [THREADS]

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <QColor>

#include <grivane/QtColor.h>
#include <grivane/RandomGenerator.h>

#include "files/UsableCores.h"

namespace {

constexpr double goldenRatio = 0.618033988749895;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "apply_limit: %s\n", what.c_str());
  std::exit(1);
}

struct Node {
  std::string_view id;
  std::string_view value;
  double number;
};

struct Edge {
  std::string_view source;
  std::string_view target;
};

// A node's name as the name tables take it. A short name is kept in the table itself, its
// length in the first byte: looking an edge's end up then touches the table alone, not the text
// where the node was named, and compares three words.
struct Name {
  using Short = std::array<std::uint64_t, 3>;
  explicit Name(std::string_view text) : text(text) {
    if (text.size() < sizeof(Short)) {
      char* const bytes = reinterpret_cast<char*>(words.data());
      bytes[0] = char(text.size());
      std::memcpy(bytes + 1, text.data(), text.size());
      std::uint64_t mixed = (words[0] * 0x9E3779B97F4A7C15ull) ^ words[1];
      mixed = (mixed * 0xC2B2AE3D27D4EB4Full) ^ words[2];
      mixed *= 0x165667B19E3779F9ull;
      hash = mixed ^ (mixed >> 29);
    } else {
      hash = absl::Hash<std::string_view>()(text);
    }
  }
  bool fits() const { return text.size() < sizeof(Short); }
  // The table that takes the name; the bits the tables' own hashing does not start from.
  std::size_t owner(std::size_t owners) const { return (hash >> 40) % owners; }

  std::string_view text;
  Short words{};
  std::uint64_t hash = 0;
};

// One thread's names, of the nodes whose names it owns.
struct NameTable {
  struct Mixed {
    using is_transparent = void;
    std::size_t operator()(const Name::Short& words) const {
      std::uint64_t mixed = (words[0] * 0x9E3779B97F4A7C15ull) ^ words[1];
      mixed = (mixed * 0xC2B2AE3D27D4EB4Full) ^ words[2];
      mixed *= 0x165667B19E3779F9ull;
      return mixed ^ (mixed >> 29);
    }
  };
  struct Same {
    bool operator()(const Name::Short& a, const Name::Short& b) const {
      return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
  };
  absl::flat_hash_set<Name::Short, Mixed, Same> shortNames;
  absl::flat_hash_set<std::string_view> longNames;

  bool add(const Name& name) {
    return name.fits() ? shortNames.insert(name.words).second : longNames.insert(name.text).second;
  }
  void prefetch(const Name& name) const {
    if (name.fits()) shortNames.prefetch(name.words);
  }
  bool holds(const Name& name) const {
    return name.fits() ? shortNames.contains(name.words) : longNames.contains(name.text);
  }
};

// What one thread found in its share of the text, and the bytes its share will take.
struct Share {
  std::string_view text;
  std::vector<Node> nodes;
  std::vector<Edge> edges;
  // The share's distinct values while they are few; once many, they are sorted out of the nodes.
  absl::flat_hash_set<double> values;
  bool many = false;
  std::vector<double> sorted;
  // The nodes' names by the thread whose table takes them.
  std::vector<std::vector<Name>> owned;
  std::size_t nodeBytes = 0;
  std::size_t edgeBytes = 0;
  std::size_t nodeOffset = 0;
  std::size_t edgeOffset = 0;
};

template <typename Each>
void onThreads(unsigned int threads, Each each) {
  std::vector<std::thread> workers;
  for (unsigned int index = 1; index < threads; ++index) workers.emplace_back(each, index);
  each(0u);
  for (std::thread& worker : workers) worker.join();
}

// The value of attribute `name` within the tag text [tag, end).
std::string_view attribute(std::string_view tag, std::string_view name) {
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    const std::size_t quote = at + name.size();
    if (at > 0 && tag[at - 1] == ' ' && quote + 1 < tag.size() && tag[quote] == '=' &&
        tag[quote + 1] == '"') {
      const std::size_t close = tag.find('"', quote + 2);
      if (close == std::string_view::npos) break;
      return tag.substr(quote + 2, close - quote - 2);
    }
    at = quote;
  }
  fail("a tag without " + std::string(name) + ": " + std::string(tag.substr(0, 80)));
}

// The fixed bytes of a node's and an edge's lines, beside their texts.
const std::string nodeOpen = "    <node id=\"";
const std::string dataOpen = "\">\n      <data key=\"";
const std::string dataClose = "</data>\n      <data key=\"";
const std::string nodeClose = "</data>\n    </node>\n";
const std::string edgeOpen = "    <edge source=\"";
const std::string edgeMiddle = "\" target=\"";
const std::string edgeClose = "\" />\n";

struct Job {
  std::string_view key;
  std::string colourKey;
  std::size_t nodeFixed = 0;
  std::size_t edgeFixed = 0;
};

// The distinct values a share keeps in a set, beyond which sorting its values costs less.
constexpr std::size_t fewValues = 1 << 16;

// The longest texts of an element the formatting's buffers take at once.
constexpr std::size_t longest = 1 << 14;

void scan(Share& share, const Job& job) {
  const std::string_view text = share.text;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::size_t end = text.find('>', at);
    if (end == std::string_view::npos) fail("a tag without its end");
    const std::string_view tag = text.substr(at, end - at);
    at = end + 1;
    if (tag.compare(0, 6, "<node ") == 0) {
      const std::size_t dataEnd = text.find('>', at);
      const std::size_t valueEnd = text.find('<', dataEnd);
      if (text.compare(at, 6, "<data ") != 0 || dataEnd == std::string_view::npos ||
          valueEnd == std::string_view::npos ||
          attribute(text.substr(at, dataEnd - at), "key") != job.key)
        fail("a node without one value of its key");
      const std::string_view value = text.substr(dataEnd + 1, valueEnd - dataEnd - 1);
      double number = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() ||
          std::isnan(number))
        fail("a value that is no number: " + std::string(value));
      const std::string_view id = attribute(tag, "id");
      share.nodes.push_back({id, value, number});
      if (id.size() + value.size() > longest) fail("a node longer than this program takes");
      const Name name(id);
      share.owned[name.owner(share.owned.size())].push_back(name);
      if (!share.many) {
        share.values.insert(number);
        share.many = share.values.size() > fewValues;
      }
      share.nodeBytes += job.nodeFixed + id.size() + value.size();
      at = valueEnd;
    } else if (tag.compare(0, 6, "<edge ") == 0) {
      const Edge edge{attribute(tag, "source"), attribute(tag, "target")};
      if (edge.source.size() + edge.target.size() > longest)
        fail("an edge longer than this program takes");
      share.edges.push_back(edge);
      share.edgeBytes += job.edgeFixed + edge.source.size() + edge.target.size();
    } else if (tag.compare(0, 2, "</") != 0 && tag.compare(0, 6, "<data ") != 0) {
      fail("a tag this program does not read: " + std::string(tag.substr(0, 80)));
    }
  }
  if (share.many) {
    share.sorted.reserve(share.nodes.size());
    for (const Node& node : share.nodes) share.sorted.push_back(node.number);
  } else {
    share.sorted.assign(share.values.begin(), share.values.end());
  }
  share.values = {};
  std::sort(share.sorted.begin(), share.sorted.end());
  share.sorted.erase(std::unique(share.sorted.begin(), share.sorted.end()), share.sorted.end());
}

// Thread `owner` indexes the names it owns, from every share.
void indexNames(std::vector<Share>& shares, std::vector<NameTable>& tables, unsigned int owner) {
  NameTable& table = tables[owner];
  std::size_t count = 0;
  for (const Share& share : shares) count += share.owned[owner].size();
  table.shortNames.reserve(count);
  for (Share& share : shares) {
    for (const Name& name : share.owned[owner])
      if (!table.add(name)) fail("a node named twice: " + std::string(name.text));
    share.owned[owner] = {};
  }
}

void checkEnds(const Share& share, const std::vector<NameTable>& tables) {
  // A block of ends is fetched from the tables at once, and only then looked up.
  constexpr std::size_t block = 16;
  const std::vector<Edge>& edges = share.edges;
  std::vector<Name> ends;
  ends.reserve(2 * block);
  for (std::size_t first = 0; first < edges.size(); first += block) {
    ends.clear();
    for (std::size_t k = first; k < std::min(edges.size(), first + block); ++k) {
      ends.emplace_back(edges[k].source);
      ends.emplace_back(edges[k].target);
    }
    for (const Name& end : ends) tables[end.owner(tables.size())].prefetch(end);
    for (const Name& end : ends)
      if (!tables[end.owner(tables.size())].holds(end))
        fail("an edge to a node the file does not hold: " + std::string(end.text));
  }
}

// The distinct values of every share, in ascending order.
std::vector<double> distinctValues(const std::vector<Share>& shares) {
  std::vector<double> distinct;
  std::vector<double> merged;
  for (const Share& share : shares) {
    merged.resize(distinct.size() + share.sorted.size());
    const auto end = std::set_union(distinct.begin(), distinct.end(), share.sorted.begin(),
                                    share.sorted.end(), merged.begin());
    merged.erase(end, merged.end());
    distinct.swap(merged);
  }
  return distinct;
}

using ColourText = std::array<char, 9>;

// The plug-in's colours of the distinct values in ascending order, each a golden-ratio step
// further round the hue wheel from a first draw of the seeded generator. The steps are summed in
// order, as the plug-in sums them; the colours are then made on the threads.
std::vector<ColourText> colours(std::size_t count, unsigned int seed, unsigned int threads) {
  grv::RandomGenerator::pinSeed(seed);
  grv::RandomGenerator::reseed();
  double r = grv::RandomGenerator::draw() / 32767.0;
  std::vector<double> fractions(count);
  for (double& fraction : fractions) {
    r += goldenRatio;
    fraction = r - std::floor(r);
  }
  std::vector<ColourText> texts(count);
  onThreads(threads, [&](unsigned int index) {
    for (std::size_t k = count * index / threads; k < count * (index + 1) / threads; ++k) {
      const double fraction = fractions[k];
      const std::string hex =
          grv::QColorToColor(
              QColor::fromHsv(int(fraction * 359), int(fraction * 100 + 100), 255, 255))
              .toHex();
      std::memcpy(texts[k].data(), hex.data(), texts[k].size());
    }
  });
  return texts;
}

// Formats into a buffer that goes to the file at `offset` whenever it fills.
class Writer {
 public:
  Writer(int descriptor, std::size_t offset)
      : descriptor(descriptor), offset(offset), buffer(capacity + slack), at(buffer.data()) {}
  // `text` is at most `slack` bytes.
  void add(std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  // After each element: the buffer goes to the file once it is full.
  void next() {
    if (std::size_t(at - buffer.data()) >= capacity) flush();
  }
  void flush() {
    const std::size_t size = std::size_t(at - buffer.data());
    std::size_t done = 0;
    while (done < size) {
      const ssize_t written =
          pwrite(descriptor, buffer.data() + done, size - done, off_t(offset + done));
      if (written <= 0) fail(std::string("cannot write: ") + std::strerror(errno));
      done += std::size_t(written);
    }
    offset += size;
    at = buffer.data();
  }

 private:
  static constexpr std::size_t capacity = 1 << 20;
  static constexpr std::size_t slack = 1 << 16;
  int descriptor;
  std::size_t offset;
  std::vector<char> buffer;
  char* at;
};

// Each value's colour, in tables by the value's hash, one per thread: a node's colour is then one
// place in memory away.
using ColourTable = absl::flat_hash_map<double, ColourText>;

std::size_t ownerOfValue(double value, std::size_t owners) {
  return (absl::Hash<double>()(value) >> 40) % owners;
}

void tableColours(const std::vector<double>& distinct, const std::vector<ColourText>& texts,
                  std::vector<ColourTable>& tables, unsigned int owner) {
  ColourTable& table = tables[owner];
  table.reserve(distinct.size() / tables.size() + 16);
  for (std::size_t rank = 0; rank < distinct.size(); ++rank)
    if (ownerOfValue(distinct[rank], tables.size()) == owner)
      table.emplace(distinct[rank], texts[rank]);
}

void format(const Share& share, const Job& job, const std::vector<ColourTable>& colourOf,
            int descriptor) {
  Writer nodes(descriptor, share.nodeOffset);
  // The colours of a block of nodes are fetched at once, and only then formatted.
  constexpr std::size_t block = 16;
  std::array<const ColourText*, block> found{};
  for (std::size_t k = 0; k < share.nodes.size(); ++k) {
    if (k % block == 0) {
      const std::size_t end = std::min(share.nodes.size(), k + block);
      for (std::size_t ahead = k; ahead < end; ++ahead) {
        const double value = share.nodes[ahead].number;
        colourOf[ownerOfValue(value, colourOf.size())].prefetch(value);
      }
      for (std::size_t ahead = k; ahead < end; ++ahead) {
        const double value = share.nodes[ahead].number;
        found[ahead - k] = &colourOf[ownerOfValue(value, colourOf.size())].find(value)->second;
      }
    }
    const Node& node = share.nodes[k];
    const ColourText& colour = *found[k % block];
    nodes.add(nodeOpen);
    nodes.add(node.id);
    nodes.add(dataOpen);
    nodes.add(job.key);
    nodes.add("\">");
    nodes.add(node.value);
    nodes.add(dataClose);
    nodes.add(job.colourKey);
    nodes.add("\">");
    nodes.add(std::string_view(colour.data(), colour.size()));
    nodes.add(nodeClose);
    nodes.next();
  }
  nodes.flush();
  Writer edges(descriptor, share.edgeOffset);
  for (const Edge& edge : share.edges) {
    edges.add(edgeOpen);
    edges.add(edge.source);
    edges.add(edgeMiddle);
    edges.add(edge.target);
    edges.add(edgeClose);
    edges.next();
  }
  edges.flush();
}

// The head of the output: the input's up to its graph tag, each key written as the command
// writes it, and the colour's key after them.
std::string head(std::string_view text, std::size_t graphTag, const std::string& colourKey) {
  std::string out;
  std::size_t at = 0;
  while (at < graphTag) {
    const std::size_t end = text.find('\n', at) + 1;
    std::string line(text.substr(at, end - at));
    if (line.find("<key ") != std::string::npos && line.compare(line.size() - 3, 3, "/>\n") == 0 &&
        line[line.size() - 4] != ' ')
      line.insert(line.size() - 3, " ");
    out += line;
    at = end;
  }
  out += "  <key id=\"" + colourKey +
         "\" for=\"node\" attr.name=\"viewColor\" attr.type=\"string\" />\n";
  out += text.substr(graphTag, text.find('\n', graphTag) + 1 - graphTag);
  return out;
}

// The input's key of `name`, and the number of keys it declares.
std::pair<std::string_view, unsigned int> keyOf(std::string_view text, std::size_t graphTag,
                                                std::string_view name) {
  std::string_view key;
  unsigned int count = 0;
  const std::string_view head = text.substr(0, graphTag);
  for (std::size_t at = head.find("<key "); at != std::string_view::npos;
       at = head.find("<key ", at + 1)) {
    const std::string_view tag = text.substr(at, text.find('>', at) - at);
    ++count;
    if (attribute(tag, "attr.name") == name) key = attribute(tag, "id");
  }
  if (key.empty()) fail("no key named " + std::string(name));
  return {key, count};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) fail("usage: apply_limit IN.graphml KEY SEED OUT.graphml [THREADS]");
  const std::string output = argv[4];
  const unsigned int seed = unsigned(std::strtoul(argv[3], nullptr, 10));
  const unsigned int threads =
      argc > 5 ? unsigned(std::atoi(argv[5])) : std::min(grvhost::UsableCores::count(), 8u);

  const int input = open(argv[1], O_RDONLY);
  struct stat status {};
  if (input < 0 || fstat(input, &status) != 0) fail(std::string("cannot open ") + argv[1]);
  const std::size_t size = std::size_t(status.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, input, 0);
  if (mapped == MAP_FAILED) fail("cannot map the input");
  const std::string_view text(static_cast<const char*>(mapped), size);

  const std::size_t graphTag = text.rfind('\n', text.find("<graph ")) + 1;
  const std::size_t bodyStart = text.find('\n', graphTag) + 1;
  const std::size_t bodyEnd = text.rfind("</graph>");
  if (graphTag == 0 || bodyEnd == std::string_view::npos) fail("no graph in the input");
  const auto [key, keys] = keyOf(text, graphTag, argv[2]);
  Job job{key, "d" + std::to_string(keys)};
  job.nodeFixed = nodeOpen.size() + dataOpen.size() + key.size() + 2 + dataClose.size() +
                  job.colourKey.size() + 2 + 9 + nodeClose.size();
  job.edgeFixed = edgeOpen.size() + edgeMiddle.size() + edgeClose.size();

  std::vector<Share> shares(threads);
  for (Share& share : shares) share.owned.resize(threads);
  std::size_t from = bodyStart;
  for (unsigned int index = 0; index < threads; ++index) {
    std::size_t to =
        index + 1 == threads ? bodyEnd : bodyStart + (bodyEnd - bodyStart) * (index + 1) / threads;
    to = std::min(bodyEnd, text.find('\n', std::max(to, from)) + 1);
    shares[index].text = text.substr(from, to - from);
    from = to;
  }
  onThreads(threads, [&](unsigned int index) { scan(shares[index], job); });
  std::vector<NameTable> tables(threads);
  onThreads(threads, [&](unsigned int index) { indexNames(shares, tables, index); });
  onThreads(threads, [&](unsigned int index) { checkEnds(shares[index], tables); });
  const std::vector<double> distinct = distinctValues(shares);
  const std::vector<ColourText> texts = colours(distinct.size(), seed, threads);
  std::vector<ColourTable> colourOf(threads);
  onThreads(threads, [&](unsigned int index) { tableColours(distinct, texts, colourOf, index); });

  const std::string top = head(text, graphTag, job.colourKey);
  const std::string bottom = "  </graph>\n</graphml>\n";
  std::size_t offset = top.size();
  for (Share& share : shares) share.nodeOffset = std::exchange(offset, offset + share.nodeBytes);
  for (Share& share : shares) share.edgeOffset = std::exchange(offset, offset + share.edgeBytes);

  std::string temporary = output + ".limit-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0 || ftruncate(descriptor, off_t(offset + bottom.size())) != 0)
    fail("cannot create " + temporary);
  if (pwrite(descriptor, top.data(), top.size(), 0) != ssize_t(top.size()) ||
      pwrite(descriptor, bottom.data(), bottom.size(), off_t(offset)) != ssize_t(bottom.size()))
    fail("cannot write " + temporary);
  onThreads(threads, [&](unsigned int index) { format(shares[index], job, colourOf, descriptor); });
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(descriptor, 0666 & ~mask) != 0 || fsync(descriptor) != 0 || close(descriptor) != 0 ||
      std::rename(temporary.c_str(), output.c_str()) != 0)
    fail("cannot complete " + output);
  return 0;
}
