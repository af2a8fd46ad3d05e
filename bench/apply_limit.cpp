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
#include <cerrno>
#include <charconv>
#include <cmath>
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
  std::size_t hash;
};

struct Edge {
  std::string_view source;
  std::string_view target;
};

// What one thread found in its share of the text, and the bytes its share will take.
struct Share {
  std::string_view text;
  std::vector<Node> nodes;
  std::vector<Edge> edges;
  absl::flat_hash_set<double> values;
  std::size_t nodeBytes = 0;
  std::size_t edgeBytes = 0;
  std::size_t nodeOffset = 0;
  std::size_t edgeOffset = 0;
};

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
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size())
        fail("a value that is no number: " + std::string(value));
      const std::string_view id = attribute(tag, "id");
      share.nodes.push_back({id, value, number, absl::Hash<std::string_view>()(id)});
      share.values.insert(number);
      share.nodeBytes += job.nodeFixed + id.size() + value.size();
      at = valueEnd;
    } else if (tag.compare(0, 6, "<edge ") == 0) {
      const Edge edge{attribute(tag, "source"), attribute(tag, "target")};
      share.edges.push_back(edge);
      share.edgeBytes += job.edgeFixed + edge.source.size() + edge.target.size();
    } else if (tag.compare(0, 2, "</") != 0 && tag.compare(0, 6, "<data ") != 0) {
      fail("a tag this program does not read: " + std::string(tag.substr(0, 80)));
    }
  }
}

using NameTable = absl::flat_hash_map<std::string_view, unsigned int>;

// Thread `owner` indexes the nodes whose hash it owns, from every share.
void indexNames(std::vector<Share>& shares, std::vector<NameTable>& tables, unsigned int owner) {
  const std::size_t count = tables.size();
  NameTable& table = tables[owner];
  for (const Share& share : shares)
    for (const Node& node : share.nodes)
      if (node.hash % count == owner && !table.try_emplace(node.id, 0u).second)
        fail("a node named twice: " + std::string(node.id));
}

void checkEnds(const Share& share, const std::vector<NameTable>& tables) {
  const auto known = [&tables](std::string_view name) {
    const std::size_t hash = absl::Hash<std::string_view>()(name);
    return tables[hash % tables.size()].contains(name);
  };
  for (const Edge& edge : share.edges)
    if (!known(edge.source) || !known(edge.target))
      fail("an edge to a node the file does not hold");
}

// The plug-in's colours: the distinct values in ascending order, each a golden-ratio step further
// round the hue wheel from a first draw of the seeded generator.
absl::flat_hash_map<double, std::string> colours(const std::vector<Share>& shares,
                                                 unsigned int seed) {
  std::vector<double> distinct;
  for (const Share& share : shares)
    distinct.insert(distinct.end(), share.values.begin(), share.values.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  grv::RandomGenerator::pinSeed(seed);
  grv::RandomGenerator::reseed();
  double r = grv::RandomGenerator::draw() / 32767.0;
  absl::flat_hash_map<double, std::string> colourOf;
  colourOf.reserve(distinct.size());
  for (const double value : distinct) {
    r += goldenRatio;
    const double fraction = r - std::floor(r);
    colourOf.emplace(value, grv::QColorToColor(QColor::fromHsv(int(fraction * 359),
                                                               int(fraction * 100 + 100), 255, 255))
                                .toHex());
  }
  return colourOf;
}

// Formats into a buffer that goes to the file at `offset` whenever it fills.
class Writer {
 public:
  Writer(int descriptor, std::size_t offset) : descriptor(descriptor), offset(offset) {
    buffer.reserve(capacity + 4096);
  }
  void add(std::string_view text) {
    buffer.append(text.data(), text.size());
    if (buffer.size() >= capacity) flush();
  }
  void flush() {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t written =
          pwrite(descriptor, buffer.data() + done, buffer.size() - done, offset + done);
      if (written <= 0) fail(std::string("cannot write: ") + std::strerror(errno));
      done += std::size_t(written);
    }
    offset += buffer.size();
    buffer.clear();
  }

 private:
  static constexpr std::size_t capacity = 1 << 20;
  int descriptor;
  std::size_t offset;
  std::string buffer;
};

void format(const Share& share, const Job& job,
            const absl::flat_hash_map<double, std::string>& colourOf, int descriptor) {
  Writer nodes(descriptor, share.nodeOffset);
  for (const Node& node : share.nodes) {
    nodes.add(nodeOpen);
    nodes.add(node.id);
    nodes.add(dataOpen);
    nodes.add(job.key);
    nodes.add("\">");
    nodes.add(node.value);
    nodes.add(dataClose);
    nodes.add(job.colourKey);
    nodes.add("\">");
    nodes.add(colourOf.find(node.number)->second);
    nodes.add(nodeClose);
  }
  nodes.flush();
  Writer edges(descriptor, share.edgeOffset);
  for (const Edge& edge : share.edges) {
    edges.add(edgeOpen);
    edges.add(edge.source);
    edges.add(edgeMiddle);
    edges.add(edge.target);
    edges.add(edgeClose);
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
  for (std::size_t at = text.find("<key "); at < graphTag; at = text.find("<key ", at + 1)) {
    const std::string_view tag = text.substr(at, text.find('>', at) - at);
    ++count;
    if (attribute(tag, "attr.name") == name) key = attribute(tag, "id");
  }
  if (key.empty()) fail("no key named " + std::string(name));
  return {key, count};
}

template <typename Each>
void onThreads(unsigned int threads, Each each) {
  std::vector<std::thread> workers;
  for (unsigned int index = 1; index < threads; ++index) workers.emplace_back(each, index);
  each(0u);
  for (std::thread& worker : workers) worker.join();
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
  const absl::flat_hash_map<double, std::string> colourOf = colours(shares, seed);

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
