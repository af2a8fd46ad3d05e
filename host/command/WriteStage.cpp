/*
 * Opens the outputs of a run, fills them and puts them in place. The constructor settles the
 * format and registers the graph, its node table and the legend; the optional indexes it keeps
 * tell the other methods which of these exist. A run held in memory goes through write, while a
 * streamed one takes the graph's stream from streamedGraph and fills it itself. commit comes last
 * in both cases.
 */
#include "command/WriteStage.h"

#include <sys/stat.h>

#include <utility>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

#include "command/CommandFailure.h"
#include "document/Legend.h"
#include "files/Gzip.h"

namespace grvhost {

namespace {

std::string shownName(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

}  // namespace

const FormatEntry* outputFormatOf(const std::string& path) {
  if (path == "-") return &graphmlFormat();
  // "out.graphml.gz" is judged as "out.graphml". A compressed name gets no fallback to GraphML.
  if (hasGzipSuffix(path)) {
    const FormatEntry* format = formatOfPath(withoutGzipSuffix(path));
    return format != nullptr && format->write != nullptr ? format : nullptr;
  }
  const FormatEntry* format = formatOfPath(path);
  if (format != nullptr && format->write != nullptr) return format;
  struct stat status {};
  // The dot is sought from the last slash on, so a pipe in a directory named "a.d" still counts as
  // having no extension.
  const std::size_t slash = path.find_last_of('/');
  const bool hasExtension =
      path.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos;
  // /dev/stdout may lead to a regular file, which the device and FIFO tests would miss; the path
  // itself decides then.
  const bool systemDescriptor = path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
  if (format == nullptr && !hasExtension && stat(path.c_str(), &status) == 0 &&
      (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || systemDescriptor))
    return &graphmlFormat();
  return nullptr;
}

// Members are initialised in the order the class declares them, and each of these reads earlier
// ones: graphPath needs `request`, because `given` has been moved from, and `format` and
// `compressed` need graphPath. Reordering the declarations would break this.
WriteStage::WriteStage(WriteRequest given)
    : request(std::move(given)),
      graphPath(request.output.empty() ? "-" : request.output),
      format(request.format.empty() ? outputFormatOf(graphPath) : formatNamed(request.format)),
      compressed(hasGzipSuffix(graphPath)) {
  if (format == nullptr)
    usage("-o " + request.output + ": unknown output format; expected " + writtenExtensions());
  // With no -o and the legend on standard output, graphOutput stays empty and write() skips the
  // graph.
  if (!request.output.empty() || request.legend != "-") graphOutput = outputs.add(graphPath, "-o");
  if (graphOutput && format->writeNodes != nullptr)
    nodesOutput = outputs.add(nodeTablePath(graphPath), "-o");
  if (!request.legend.empty()) legendOutput = outputs.add(request.legend, "--legend");
  std::string error;
  if (!outputs.open(error)) fail(error);
}

bool WriteStage::writesGraphML() const { return graphOutput && format == &graphmlFormat(); }

std::FILE* WriteStage::streamedGraph() const {
  // The stream handed out is the bare output: the gzip layer and the legend exist only in write(),
  // so a run that needs either cannot use it.
  if (!graphOutput || format != &graphmlFormat() || compressed || legendOutput || nodesOutput ||
      graphPath == "-")
    return nullptr;
  return outputs.stream(*graphOutput);
}

void WriteStage::write(const GraphDocument& document, const RunResult& run,
                       const NodeSizes& sizes) {
  const grv::Graph& graph = document.graph();
  const auto* metric =
      run.metricName.empty()
          ? nullptr
          : dynamic_cast<const grv::DoubleProperty*>(graph.findProperty(run.metricName));
  const auto* result =
      dynamic_cast<const grv::ColorProperty*>(graph.findProperty(request.resultName));
  // The legend costs a pass over every element: built only when it is drawn or written.
  const bool legendUsed = legendOutput || (graphOutput && format->drawsLegend);
  // Made even when unused, because the WriteContext refers to it; the null metric is what spares
  // the pass.
  const Legend legend =
      makeLegend(graph, legendUsed ? metric : nullptr, result,
                 {run.meaning.title, run.onNodes, run.onEdges, run.gradient}, run.meaning.labels);

  const ResultStyle style{request.resultName, run.onNodes, run.onEdges};
  std::string error;
  if (graphOutput) {
    std::FILE* stream = outputs.stream(*graphOutput);
    // Declared outside the branch so that the compressor outlives the writing and can be finished
    // after it.
    std::optional<GzipOutput> gzip;
    if (compressed) {
      // Pictures are drawn in a child process: compressed from memory once complete.
      gzip.emplace(stream, format->drawsLegend);
      stream = gzip->stream();
      if (stream == nullptr) fail(shownName(graphPath) + ": cannot start compressing");
    }
    // Filled in by name: GCC 12's optimiser takes a braced one for a string it might not build.
    PictureOptions picture;
    picture.inputPath = request.input;
    picture.engine = request.layout;
    picture.allowLocalFiles = request.allowLocalFiles;
    picture.sizes = &sizes;
    const WriteContext context{document,
                               style,
                               legend,
                               run.metricName,
                               std::move(picture),
                               !compressed && outputs.synced(*graphOutput),
                               run.dark};
    // finish() runs only after a successful write, and its failure counts as a failure of the
    // graph's output.
    if (!format->write(context, stream, error) || (gzip && !gzip->finish(error)))
      fail(shownName(graphPath) + ": " + error);
    if (nodesOutput && !format->writeNodes(context, outputs.stream(*nodesOutput), error))
      fail(nodeTablePath(graphPath) + ": " + error);
  }
  // Stands outside the graph's branch because the legend may be the only output.
  if (legendOutput && !writeLegendCsv(legend, outputs.stream(*legendOutput), error))
    fail(shownName(request.legend) + ": " + error);
}

std::future<bool> WriteStage::commit(std::string& error) {
  // With both policies the library may start a thread or put the work off until the future is
  // waited for, so the caller must wait on it. The task refers to this stage and to `error`; both
  // must outlive it, and `error` may be read only once it is done.
  return std::async(std::launch::async | std::launch::deferred,
                    [this, &error] { return outputs.commit(error); });
}

}  // namespace grvhost
