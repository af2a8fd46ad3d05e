#include "Tintspread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include <tsl/robin_map.h>
#include <QColor>

#include <grivane/AlgorithmCategories.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/PluginLister.h>
#include <grivane/QtColor.h>
#include <grivane/RandomGenerator.h>
#include <grivane/layout/SGraphEdgeIterator.h>
#include <grivane/layout/SGraphNodeIterator.h>
#include <grivane/layout/memorypool.h>

#include "TintspreadExport.h"

namespace {

// The hue step per group: this literal, one unit in the last place above (sqrt(5) - 1) / 2.
constexpr double goldenRatio = 0.618033988749895;
// Elements whose measure is NaN: no hue of the golden sequence is grey, so this stands apart.
const grv::Color nanColor(160, 160, 160, 255);
constexpr unsigned int NO_GROUP = 0xFFFFFFFFu;

// The colours of the groups, smallest value first: hues a golden-ratio fraction of the wheel
// apart from the pass's random start. One conversion per group.
class GoldenColours {
 public:
  GoldenColours() : r(grv::RandomGenerator::draw() / 32767.0) {}
  grv::Color next() {
    r += goldenRatio;
    const double decimalPart = r - std::floor(r);
    return grv::QColorToColor(
        QColor::fromHsv(int(decimalPart * 359), int(decimalPart * 100 + 100), 255, 255));
  }

 private:
  double r;
};

// Measures as hash keys. Values that neither `<` tells apart share a key: the two zeros, which
// adding +0.0 makes one. NaN never reaches the map.
std::uint64_t keyOf(double value) {
  const double canonical = value + 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &canonical, sizeof bits);
  return bits;
}

// Spreads every bit of the key over the low bits that pick the bucket: round values such as
// 0.5 * i differ only in their sign, exponent and first bits of mantissa, so the high half is
// folded in before the multiplication spreads it.
struct KeyHash {
  std::size_t operator()(std::uint64_t key) const noexcept {
    const std::uint64_t mixed = (key ^ (key >> 32)) * 0x9E3779B97F4A7C15ull;
    return std::size_t(mixed ^ (mixed >> 32));
  }
};

// Groups by hashing, while the distinct values stay few: a group id per element, in order of
// first appearance, and each group's value. False once more than `limit` values are distinct,
// where sorting the elements costs less than hashing them and then sorting the values.
template <typename ELT, typename READ>
bool groupByHash(const std::vector<ELT>& elements, READ readMeasure, std::size_t limit,
                 std::vector<unsigned int>& groupOf, std::vector<double>& groupValue,
                 unsigned int& nanGroup) {
  const std::size_t count = elements.size();
  groupOf.resize(count);
  tsl::robin_map<std::uint64_t, unsigned int, KeyHash> ids;
  // A quarter full, most lookups end at their first bucket, which keeps the probe's branches
  // predictable; `limit` keeps the table smaller than the pairs that sorting would take.
  ids.max_load_factor(0.25f);
  unsigned int previousGroup = NO_GROUP;
  double previousValue = 0.0;
  for (std::size_t position = 0; position < count; ++position) {
    const double value = readMeasure(elements[position]);
    // Runs of one value are common in real data: they skip even the map.
    if (value == previousValue && previousGroup != NO_GROUP) {
      groupOf[position] = previousGroup;
      continue;
    }
    if (std::isnan(value)) {
      if (nanGroup == NO_GROUP) {
        nanGroup = groupValue.size();
        groupValue.push_back(value);
      }
      groupOf[position] = nanGroup;
      continue;
    }
    const std::uint64_t key = keyOf(value);
    const auto found = ids.find(key);
    if (found != ids.end()) {
      previousGroup = found->second;
    } else {
      if (groupValue.size() == limit) return false;
      previousGroup = groupValue.size();
      ids.emplace(key, previousGroup);
      groupValue.push_back(value);
    }
    groupOf[position] = previousGroup;
    previousValue = value;
  }
  return true;
}

// Colours the elements of one kind by measure value, smallest value first, NaN last in grey
// with no hue step. With few distinct values the elements are grouped by hashing and the
// distinct values sorted; with many, the elements themselves are sorted by value. Either way
// the order is that of `<` alone, as an ordered map of the values would give it.
//
// `write(list, valueOf)` gives list[k] the colour valueOf(k) for every k, in that order. With
// `byGroup` the elements go group after group, each group in the graph's order, as the run is
// told; without it the list is the graph's own, for a result whose stores nobody can tell apart.
template <typename ELT, typename READ, typename WRITE>
void colourPass(const std::vector<ELT>& elements, bool byGroup, READ readMeasure, WRITE write) {
  const std::size_t count = elements.size();
  // Writes the colour of each position, `colourAt(position)`, in the order asked for.
  const auto writeColours = [&](std::vector<unsigned int> order, auto colourAt) {
    if (!byGroup) return write(elements, colourAt);
    // Elements and colours are gathered into the list's order up front: between two stores the
    // notifications run, and a gather there would wait on memory once per element.
    std::vector<ELT> list(count);
    std::vector<grv::Color> colourInList(count);
    for (std::size_t k = 0; k < count; ++k) {
      list[k] = elements[order[k]];
      colourInList[k] = colourAt(order[k]);
    }
    order = {};
    const grv::Color* const colours = colourInList.data();
    write(list, [colours](std::size_t k) { return colours[k]; });
  };
  {
    std::vector<unsigned int> groupOf;
    std::vector<double> groupValue;
    unsigned int nanGroup = NO_GROUP;
    const std::size_t hashLimit = std::max<std::size_t>(1024, count / 32);
    if (groupByHash(elements, readMeasure, hashLimit, groupOf, groupValue, nanGroup)) {
      const unsigned int groupCount = groupValue.size();
      std::vector<std::pair<double, unsigned int>> byValue;
      byValue.reserve(groupCount);
      for (unsigned int group = 0; group < groupCount; ++group)
        if (group != nanGroup) byValue.emplace_back(groupValue[group], group);
      std::sort(byValue.begin(), byValue.end());

      std::vector<grv::Color> colourOf(groupCount, nanColor);
      GoldenColours colours;
      for (const auto& group : byValue) colourOf[group.second] = colours.next();
      const unsigned int* const groups = groupOf.data();
      const grv::Color* const groupColours = colourOf.data();
      const auto colourAt = [groups, groupColours](std::size_t k) {
        return groupColours[groups[k]];
      };
      std::vector<unsigned int> order;
      if (byGroup) {
        // A stable counting sort of the positions by rank (ascending value, NaN last) gives
        // the group-by-group order.
        std::vector<unsigned int> rankOf(groupCount, byValue.size());
        for (unsigned int rank = 0; rank < byValue.size(); ++rank)
          rankOf[byValue[rank].second] = rank;
        std::vector<std::size_t> firstOfRank(byValue.size() + 2, 0);
        for (std::size_t position = 0; position < count; ++position)
          ++firstOfRank[rankOf[groupOf[position]] + 1];
        for (std::size_t i = 1; i < firstOfRank.size(); ++i) firstOfRank[i] += firstOfRank[i - 1];
        order.resize(count);
        for (std::size_t position = 0; position < count; ++position)
          order[firstOfRank[rankOf[groupOf[position]]]++] = position;
      }
      writeColours(std::move(order), colourAt);
      return;
    }
  }

  // Sorted (value, position) pairs: equal values, the two zeros included, end up side by side
  // in the graph's order.
  std::vector<std::pair<double, unsigned int>> sorted;
  std::vector<unsigned int> nanPositions;
  sorted.reserve(count);
  for (std::size_t position = 0; position < count; ++position) {
    const double value = readMeasure(elements[position]);
    if (std::isnan(value))
      nanPositions.push_back(position);
    else
      sorted.emplace_back(value, position);
  }
  std::sort(sorted.begin(), sorted.end());
  std::vector<grv::Color> colourOfPosition(count, nanColor);
  GoldenColours colours;
  grv::Color colour;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k == 0 || sorted[k - 1].first < sorted[k].first) colour = colours.next();
    colourOfPosition[sorted[k].second] = colour;
  }
  std::vector<unsigned int> order;
  if (byGroup) {
    order.reserve(count);
    for (const auto& entry : sorted) order.push_back(entry.second);
    order.insert(order.end(), nanPositions.begin(), nanPositions.end());
  }
  sorted = {};
  const grv::Color* const colourTable = colourOfPosition.data();
  writeColours(std::move(order), [colourTable](std::size_t k) { return colourTable[k]; });
}

// The value of a data set entry, or `value` unchanged when there is none or it is of another
// type (the data set then says so on the error stream).
template <typename T>
void readParameter(const grv::DataSet& dataSet, const char* name, T& value) {
  if (dataSet.exist(name)) dataSet.get(name, value);
}

}  // namespace

Tintspread::Tintspread(const grv::PluginContext* context) : grv::ColorAlgorithm(context) {
  addInParameter<grv::DoubleProperty>("metric", "Entry values to apply coloring on", "viewMetric",
                                      true, "");
  addInParameter<grv::ColorProperty>("colors", "Graph original colors", "viewColor", true, "");
  addInParameter<bool>("nodes", "Apply coloration on nodes", "true", true, "");
  addInParameter<bool>("edges", "Apply coloration on edges", "false", true, "");
  // The distinct values in ascending order take the hues: how many elements share each does
  // not matter.
  declareValueWise();
}

std::string Tintspread::name() const { return "Tintspread"; }
std::string Tintspread::group() const { return ""; }
std::string Tintspread::author() const { return "Ines Calder"; }
std::string Tintspread::date() const { return "09/27/2012"; }
std::string Tintspread::info() const {
  return "A HSV coloration based on the golden ratio to attribute distant colors to adjacent "
         "metric values";
}
std::string Tintspread::release() const { return "1.0"; }
std::string Tintspread::grivaneRelease() const { return "5.1.0"; }

bool Tintspread::run() {
  grv::RandomGenerator::reseed();
  if (graph == nullptr) return false;

  grv::DoubleProperty* metric = graph->getProperty<grv::DoubleProperty>("viewMetric");
  grv::ColorProperty* colors = graph->getProperty<grv::ColorProperty>("viewColor");
  if (dataSet == nullptr) return false;

  bool onNodes = true;
  bool onEdges = false;
  readParameter(*dataSet, "metric", metric);
  readParameter(*dataSet, "colors", colors);
  readParameter(*dataSet, "nodes", onNodes);
  readParameter(*dataSet, "edges", onEdges);
  // Without a measure, a colour source or a result there is nothing sound to write.
  if (metric == nullptr || colors == nullptr || result == nullptr) return false;
  // A colour source outside every graph cannot be copied into a result that has one: refused
  // here, before anything changes, rather than colouring over values the copy left behind.
  if (colors->getGraph() == nullptr && result->getGraph() != nullptr) return false;

  result->copy(colors);
  grv::ColorProperty* const target = result;
  // The framework's own colour property takes a whole pass at once; a derived kind may store
  // differently, so it gets one setNodeValue or setEdgeValue per element. Either way an observer
  // or a derived kind's own stores see the elements group after group; only the framework's
  // own property, unobserved, takes them in the graph's order.
  const bool ownKind = typeid(*target) == typeid(grv::ColorProperty);
  const bool byGroup = !ownKind || target->hasObservers();
  if (onNodes)
    colourPass(
        graph->getNodeVector(), byGroup, [metric](grv::node n) { return metric->getNodeValue(n); },
        [target, ownKind](const std::vector<grv::node>& nodes, auto valueOf) {
          if (ownKind) return target->setNodeValues(nodes, valueOf);
          for (std::size_t k = 0; k < nodes.size(); ++k) target->setNodeValue(nodes[k], valueOf(k));
        });
  if (onEdges)
    colourPass(
        graph->getEdgeVector(), byGroup, [metric](grv::edge e) { return metric->getEdgeValue(e); },
        [target, ownKind](const std::vector<grv::edge>& edges, auto valueOf) {
          if (ownKind) return target->setEdgeValues(edges, valueOf);
          for (std::size_t k = 0; k < edges.size(); ++k) target->setEdgeValue(edges[k], valueOf(k));
        });
  return true;
}

TintspreadFactory::TintspreadFactory() { grv::PluginLister::registerPlugin(this); }

grv::Plugin* TintspreadFactory::createPluginObject(grv::PluginContext* context) {
  return new Tintspread(context);
}

// The one factory; building it at load registers the plug-in.
extern "C" {
TINTSPREAD_EXPORT TintspreadFactory TintspreadFactoryInitializer;
}

// The framework's iterator pools of this library, built after the factory and so torn down
// before it.
namespace grv {
template <>
MemoryPool<SGraphNodeIterator<std::vector<Color>>>::MemoryChunkManager
    MemoryPool<SGraphNodeIterator<std::vector<Color>>>::_memoryChunkManager{};
template <>
MemoryPool<SGraphEdgeIterator<std::vector<Color>>>::MemoryChunkManager
    MemoryPool<SGraphEdgeIterator<std::vector<Color>>>::_memoryChunkManager{};
template <>
MemoryPool<SGraphNodeIterator<std::vector<double>>>::MemoryChunkManager
    MemoryPool<SGraphNodeIterator<std::vector<double>>>::_memoryChunkManager{};
template <>
MemoryPool<SGraphEdgeIterator<std::vector<double>>>::MemoryChunkManager
    MemoryPool<SGraphEdgeIterator<std::vector<double>>>::_memoryChunkManager{};
}  // namespace grv
