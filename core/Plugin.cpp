#include <grivane/Plugin.h>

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

}  // namespace grv
