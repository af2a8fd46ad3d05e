#include "Tintspread.h"

#include <cmath>
#include <memory>
#include <vector>

#include <QColor>
#include <QMap>
#include <QVector>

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

// Groups the elements of one kind by measure value and colours each group. NaN is kept out of
// the map, whose order is `<` alone, and forms one last group without a hue step.
template <typename ELT, typename READ, typename WRITE>
void colourPass(grv::Iterator<ELT>* elements, READ readMeasure, WRITE writeColour) {
  QMap<double, QVector<ELT>> classes;
  QVector<ELT> unordered;
  {
    std::unique_ptr<grv::Iterator<ELT>> it(elements);
    while (it->hasNext()) {
      const ELT element = it->next();
      const double value = readMeasure(element);
      if (std::isnan(value))
        unordered.append(element);
      else
        classes[value].append(element);
    }
  }

  double r = grv::RandomGenerator::draw() / 32767.0;
  for (auto group = classes.constBegin(); group != classes.constEnd(); ++group) {
    r += goldenRatio;
    const double decimalPart = r - std::floor(r);
    const QColor color = QColor::fromHsv(int(decimalPart * 359), int(decimalPart * 100 + 100),
                                         255, 255);
    const grv::Color grvColor = grv::QColorToColor(color);
    for (const ELT element : group.value()) writeColour(element, grvColor);
  }
  for (const ELT element : unordered) writeColour(element, nanColor);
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

  result->copy(colors);
  grv::ColorProperty* const target = result;
  if (onNodes)
    colourPass<grv::node>(
        graph->getNodeIterator(), [metric](grv::node n) { return metric->getNodeValue(n); },
        [target](grv::node n, const grv::Color& c) { target->setNodeValue(n, c); });
  if (onEdges)
    colourPass<grv::edge>(
        graph->getEdgeIterator(), [metric](grv::edge e) { return metric->getEdgeValue(e); },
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
