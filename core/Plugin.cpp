#include <grivane/Plugin.h>

#include <grivane/Algorithm.h>
#include <grivane/ColorAlgorithm.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginProgress.h>
#include <grivane/PropertyAlgorithm.h>
#include <grivane/TemplateAlgorithm.h>

namespace grv {

namespace {

// The index-th dot-separated number of a release text, or empty.
std::string releasePart(const std::string& release, unsigned int index) {
  std::size_t begin = 0;
  for (unsigned int i = 0; i < index; ++i) {
    begin = release.find('.', begin);
    if (begin == std::string::npos) return std::string();
    ++begin;
  }
  return release.substr(begin, release.find('.', begin) - begin);
}

}  // namespace

PluginContext::~PluginContext() = default;
PluginProgress::~PluginProgress() = default;

ProgressState SimplePluginProgress::progress(int step, int maxStep) {
  lastStep = step;
  lastMaxStep = maxStep;
  return currentState;
}

Plugin::~Plugin() = default;

std::string Plugin::icon() const { return ":/grivane/gui/icons/32/plugin.png"; }
std::string Plugin::major() const { return releasePart(release(), 0); }
std::string Plugin::minor() const { return releasePart(release(), 1); }
std::string Plugin::grivaneMajor() const { return releasePart(grivaneRelease(), 0); }
std::string Plugin::grivaneMinor() const { return releasePart(grivaneRelease(), 1); }
std::string Plugin::programmingLanguage() const { return "C++"; }

unsigned int Plugin::id() const {
  // FNV-1a of the name: the same plug-in keeps its identifier across sessions and releases.
  unsigned int hash = 2166136261u;
  for (const unsigned char c : name()) hash = (hash ^ c) * 16777619u;
  return hash;
}

Algorithm::Algorithm(const PluginContext* context)
    : graph(nullptr), pluginProgress(nullptr), dataSet(nullptr) {
  if (const auto* algorithmContext = dynamic_cast<const AlgorithmContext*>(context)) {
    graph = algorithmContext->graph;
    dataSet = algorithmContext->dataSet;
    pluginProgress = algorithmContext->pluginProgress;
  }
}

Algorithm::~Algorithm() = default;

PropertyAlgorithm::PropertyAlgorithm(const PluginContext* context) : Algorithm(context) {}
PropertyAlgorithm::~PropertyAlgorithm() = default;

template class TemplateAlgorithm<ColorProperty>;

ColorAlgorithm::ColorAlgorithm(const PluginContext* context)
    : TemplateAlgorithm<ColorProperty>(context) {}
ColorAlgorithm::~ColorAlgorithm() = default;

}  // namespace grv
