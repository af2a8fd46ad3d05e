#include "Tintspread.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <QColor>
#include <QMap>

#include <grivane/AlgorithmCategories.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/PluginLister.h>
#include <grivane/QtColor.h>
#include <grivane/RandomGenerator.h>
#include <grivane/SGraphEdgeIterator.h>
#include <grivane/SGraphNodeIterator.h>
#include <grivane/memorypool.h>

#include "TintspreadExport.h"

namespace {

// The hue step per group: this literal, one unit in the last place above (sqrt(5) - 1) / 2.
constexpr double goldenRatio = 0.618033988749895;
// Elements whose measure is NaN: no hue of the golden sequence is grey, so this stands apart.
const grv::Color nanColor(160, 160, 160, 255);

// Remembers the group of recently met values, so that a value met again skips the ordered map.
// Direct-mapped on the value's bits; both zeros share a slot since they compare equal.
class RecentGroups {
 public:
  static constexpr unsigned int NO_GROUP = 0xFFFFFFFFu;
  struct Slot {
    double value;
    unsigned int group;
    bool holds(double other) const { return group != NO_GROUP && value == other; }
  };

  explicit RecentGroups(unsigned int elementCount) {
    while (shift > 64 - MAX_BITS && (1u << (64 - shift)) < elementCount) --shift;
    slots.assign(std::size_t(1) << (64 - shift), Slot{0.0, NO_GROUP});
  }
  // The one slot where `value` is remembered, if it is.
  Slot& slotFor(double value) {
    const double key = value + 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return slots[std::size_t((bits * 0x9E3779B97F4A7C15ull) >> shift)];
  }

 private:
  static constexpr int MAX_BITS = 13;
  int shift = 60;
  std::vector<Slot> slots;
};

// Groups the elements of one kind by measure value and colours each group, smallest value first.
// Each element costs at most one ordered-map access (none when its value was met recently) and
// one write; each group one colour conversion. NaN is kept out of the map, whose order is `<`
// alone, and forms one last group without a hue step.
//
// Groups are written one after the other, each in the graph's order, when someone observes the
// result, so that the notifications arrive in that order. Unobserved, the same colours are
// written in the graph's order, which walks the result's storage sequentially.
template <typename ELT, typename READ, typename WRITE>
void colourPass(const std::vector<ELT>& elements, bool keepGroupOrder, READ readMeasure,
                WRITE writeColour) {
  constexpr unsigned int NO_GROUP = RecentGroups::NO_GROUP;
  const unsigned int count = elements.size();
  // Group ids in order of first appearance; the map holds each value's id plus one, 0 for new.
  std::vector<unsigned int> groupOf(count);
  QMap<double, unsigned int> classes;
  RecentGroups recent(count);
  unsigned int groupCount = 0;
  unsigned int nanGroup = NO_GROUP;
  unsigned int previousGroup = NO_GROUP;
  double previousValue = 0.0;
  for (unsigned int position = 0; position < count; ++position) {
    const double value = readMeasure(elements[position]);
    // Runs of one value are common in real data: they skip even the recent groups.
    if (value == previousValue && previousGroup != NO_GROUP) {
      groupOf[position] = previousGroup;
      continue;
    }
    RecentGroups::Slot& slot = recent.slotFor(value);
    if (slot.holds(value)) {
      groupOf[position] = previousGroup = slot.group;
      previousValue = value;
      continue;
    }
    if (std::isnan(value)) {
      if (nanGroup == NO_GROUP) nanGroup = groupCount++;
      groupOf[position] = nanGroup;
      continue;
    }
    unsigned int& group = classes[value];
    if (group == 0) group = ++groupCount;
    groupOf[position] = previousGroup = group - 1;
    previousValue = value;
    slot = RecentGroups::Slot{value, previousGroup};
  }

  // The colour of each group id, from the smallest value up; NaN keeps its grey.
  std::vector<grv::Color> colourOf(groupCount, nanColor);
  double r = grv::RandomGenerator::draw() / 32767.0;
  for (auto group = classes.constBegin(); group != classes.constEnd(); ++group) {
    r += goldenRatio;
    const double decimalPart = r - std::floor(r);
    const QColor color =
        QColor::fromHsv(int(decimalPart * 359), int(decimalPart * 100 + 100), 255, 255);
    colourOf[group.value() - 1] = grv::QColorToColor(color);
  }

  if (!keepGroupOrder) {
    for (unsigned int position = 0; position < count; ++position)
      writeColour(elements[position], colourOf[groupOf[position]]);
    return;
  }
  // A stable counting sort of the positions by rank (ascending value, NaN last) gives the
  // group-by-group order.
  std::vector<unsigned int> rankOf(groupCount, classes.size());
  unsigned int rank = 0;
  for (auto group = classes.constBegin(); group != classes.constEnd(); ++group)
    rankOf[group.value() - 1] = rank++;
  std::vector<unsigned int> firstOfRank(std::size_t(classes.size()) + 2, 0);
  for (unsigned int position = 0; position < count; ++position)
    ++firstOfRank[rankOf[groupOf[position]] + 1];
  for (std::size_t i = 1; i < firstOfRank.size(); ++i) firstOfRank[i] += firstOfRank[i - 1];
  std::vector<unsigned int> order(count);
  for (unsigned int position = 0; position < count; ++position)
    order[firstOfRank[rankOf[groupOf[position]]]++] = position;
  for (const unsigned int position : order)
    writeColour(elements[position], colourOf[groupOf[position]]);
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
  if (onNodes)
    colourPass<grv::node>(
        graph->getNodeVector(), target->hasObservers(),
        [metric](grv::node n) { return metric->getNodeValue(n); },
        [target](grv::node n, const grv::Color& c) { target->setNodeValue(n, c); });
  if (onEdges)
    colourPass<grv::edge>(
        graph->getEdgeVector(), target->hasObservers(),
        [metric](grv::edge e) { return metric->getEdgeValue(e); },
        [target](grv::edge e, const grv::Color& c) { target->setEdgeValue(e, c); });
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
