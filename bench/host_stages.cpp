// The command's stages on a large GraphML file, timed one by one: read, colour through the
// loaded plug-in, write. Usage: host_stages INPUT.graphml MEASURE
// Prints one JSON object with the seconds of each stage and the graph's size.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <grivane/ColorAlgorithm.h>
#include <grivane/ColorProperty.h>
#include <grivane/DataSet.h>
#include <grivane/DoubleProperty.h>
#include <grivane/Graph.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>

#include "ProcessMemory.h"
#include "document/GraphDocument.h"
#include "graphml/GraphMLReader.h"
#include "graphml/GraphMLWriter.h"

namespace {

// steady_clock never runs backwards, so a change of the system clock cannot distort the
// difference.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT.graphml MEASURE\n", argv[0]);
    return 2;
  }
  std::string message;
  // The plug-in is loaded before the first clock starts, so none of the three stages includes the
  // cost of loading it.
  if (!grv::PluginLister::loadPluginLibrary(TINTSPREAD_MODULE_PATH, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  grvhost::GraphDocument document;
  if (!grvhost::readGraphMLFile(argv[1], document, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  const double readSeconds = secondsSince(start);
  // VmHWM is the highest resident size of the process so far and VmRSS the present one. Both are
  // read before `start` is reset, so neither stage pays for the readings.
  const long long readPeak = statusBytes("VmHWM");
  const long long afterRead = statusBytes("VmRSS");

  start = std::chrono::steady_clock::now();
  grv::Graph& graph = document.graph();
  // The cast gives null for a name that is absent as well as for a property of another type, so
  // one message covers both.
  auto* measure = dynamic_cast<grv::DoubleProperty*>(graph.findProperty(argv[2]));
  if (measure == nullptr) {
    std::fprintf(stderr, "%s: no numeric attribute \"%s\"\n", argv[1], argv[2]);
    return 1;
  }
  grv::DataSet dataSet;
  dataSet.set("metric", measure);
  dataSet.set("edges", true);
  grv::AlgorithmContext context(&graph, &dataSet);
  std::unique_ptr<grv::ColorAlgorithm> algorithm =
      grv::PluginLister::create<grv::ColorAlgorithm>("Tintspread", &context);
  // The result property has to be in place before run().
  algorithm->result = graph.getProperty<grv::ColorProperty>("viewColor");
  if (!algorithm->run()) return 1;
  // One property holds the colours of nodes and of edges, hence one mark for each domain.
  document.markComputed(grvhost::Domain::Node, "viewColor", grvhost::AttributeKind::Colour);
  document.markComputed(grvhost::Domain::Edge, "viewColor", grvhost::AttributeKind::Colour);
  const double colourSeconds = secondsSince(start);

  start = std::chrono::steady_clock::now();
  // The null device drops the bytes, so the stage measures the writer and not a disk.
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr || !grvhost::writeGraphML(document, sink, message)) {
    std::fprintf(stderr, "writing: %s\n", message.c_str());
    return 1;
  }
  // Closing flushes what is still buffered, so it comes before the clock is read.
  std::fclose(sink);
  const double writeSeconds = secondsSince(start);

  std::printf(
      "{\"nodes\": %u, \"edges\": %u, \"read\": %.3f, \"colour\": %.3f, \"write\": %.3f, "
      "\"read_peak\": %lld, \"after_read\": %lld, \"peak\": %lld}\n",
      graph.numberOfNodes(), graph.numberOfEdges(), readSeconds, colourSeconds, writeSeconds,
      readPeak, afterRead, statusBytes("VmHWM"));
  // The algorithm's code lives in the plug-in library. It must be destroyed before the libraries
  // are unloaded, or its destructor would no longer be there to call.
  algorithm.reset();
  grv::PluginLister::unloadAllLibraries();
  return 0;
}
