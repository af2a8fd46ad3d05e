/*
 * Turns the command line of one subcommand into a request and carries it out. addApplyCommand
 * binds the options, and its callback, once they are parsed, checks them together and leaves a
 * closure in the caller's `run`; no graph is read until that closure calls runApply. The streamed
 * path is tried first; otherwise one GraphDocument goes through reading, measure, plug-in run,
 * node sizes and writing. Both paths share one WriteStage and commit it last, and failures travel
 * as exceptions up to runApply, which makes them a message and an exit status.
 */
#include "ApplyCommand.h"

#include <cstdio>
#include <exception>
#include <future>
#include <memory>

#include <CLI/CLI.hpp>

#include <grivane/PluginLister.h>

#include "command/CommandFailure.h"
#include "command/FormatTable.h"
#include "command/Locations.h"
#include "command/ReadStage.h"
#include "command/RunStage.h"
#include "command/SizeStage.h"
#include "command/StreamStage.h"
#include "command/WriteStage.h"
#include "files/StandardOutput.h"
#include "graphviz/Renderer.h"
#include "measures/ComputedMeasure.h"
#include "measures/MeasureTable.h"

namespace grvhost {

namespace {

// A name other than "equal" and "log" gives Quantile without an error; the check on --binning
// keeps unknown names from the command line out.
BinningMethod binningOf(const std::string& name) {
  return name == "equal" ? BinningMethod::Equal
         : name == "log" ? BinningMethod::Log
                         : BinningMethod::Quantile;
}

// Read, compute the measure asked for, run the plug-in, write: each stage gets what it needs of
// the request and hands back what it made.
int apply(const ApplyOptions& request) {
  // Comes before any reading, so a mistyped name costs no work on the input.
  if (grv::PluginLister::pluginInformation(request.pluginName) == nullptr)
    usage("no plug-in named \"" + request.pluginName +
          "\"; loaded plug-ins: " + joined(grv::PluginLister::availablePlugins()));
  const std::string input = request.input.empty() ? bundledExample() : request.input;
  // Stays empty without --measure; the steps below that change the document for a measure test
  // request.measure, not this name.
  const std::string measureProperty =
      request.measure.empty() ? std::string() : measurePropertyOf(request.pluginName);
  // Made before either path is chosen: both write through it, and the reading below asks it which
  // format will be written.
  WriteStage outputs({request.output, request.legend, input, request.layout,
                      request.allowLocalFiles, request.resultName, request.to});

  // Declared outside the block that holds the document, because the commit is still running when
  // that block ends and its error text has to outlive it.
  std::future<bool> committed;
  std::string commitError;
  // True means the run was done in two passes and only the commit is left; false goes on to the
  // in-memory path. The two empty strings stand where the in-memory request has the measure and
  // its property.
  if (applyStreamed(request, input,
                    {request.pluginName,
                     input,
                     request.parameters,
                     "",
                     "",
                     request.bins,
                     binningOf(request.binning),
                     request.resultName,
                     request.seed,
                     {}},
                    outputs)) {
    // Waits at once, as this path holds no document to free in the meantime.
    if (!outputs.commit(commitError).get()) fail(commitError);
    return 0;
  }
  {
    GraphDocument document;
    readInput({input, request.limits, outputs.writesGraphML() && request.legend != "-",
               request.from.empty() ? nullptr : formatNamed(request.from), request.nodes,
               outputs.graphFormat()},
              document);
    const MeasureRequest measure{request.measure, measureProperty, request.seed, request.weight,
                                 request.exact};
    std::string error;
    // Noted before the measure is prepared, since a column found later could be the input's or the
    // run's. After a run that coloured only nodes, an input that already had the column keeps it,
    // while one that lacked it loses what was added.
    const bool edgesHadMeasure = document.findColumn(Domain::Edge, measureProperty) != nullptr;
    if (!request.measure.empty() && !prepareNamedMeasure(document, measure, error)) fail(error);
    RunRequest run{request.pluginName,
                   input,
                   request.parameters,
                   request.measure,
                   measureProperty,
                   request.bins,
                   binningOf(request.binning),
                   request.resultName,
                   request.seed,
                   {}};
    // Computed once the run knows whether it colours edges.
    if (!request.measure.empty())
      run.computeMeasure = [&document, measure](bool forEdges) {
        // The closure refers to the document and copies the measure request; `run` lives in the
        // same block as the document, so the reference stays valid. A failure leaves as an
        // exception, not as a return value.
        std::string weightedBy;
        std::string reason;
        if (!computeNamedMeasure(document, measure, forEdges, weightedBy, reason)) fail(reason);
        return weightedBy;
      };
    const RunResult result = runPlugin(document, run);
    // The measure's values on edges are written only where the run coloured the edges by them.
    if (!request.measure.empty() && !result.onEdges && !edgesHadMeasure)
      document.dropColumn(Domain::Edge, measureProperty);
    // Takes the run's own measure, seed, weight and exactness, so colours and sizes are worked out
    // from the same settings.
    const NodeSizes sizes = sizeNodes(document, {request.size, request.measure, measureProperty,
                                                 request.seed, request.weight, request.exact});
    // The last use of the document: the commit overlaps its destruction, so it must need nothing
    // from it.
    outputs.write(document, result, sizes);
    // The outputs are synced and renamed into place on a thread of their own while the
    // document and the graph, no longer needed, are freed here: both take a tenth of a second on
    // large graphs.
    committed = outputs.commit(commitError);
  }
  // commitError may be read only after get() has returned, when the commit's thread is done with
  // it.
  if (!committed.get()) fail(commitError);
  return 0;
}

}  // namespace

// CommandFailure has no base class, so the std::exception handler would miss it. UsageError is
// caught ahead of std::exception to keep its status 2 instead of 1.
int runApply(const ApplyOptions& request) {
  try {
    return apply(request);
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.message.c_str());
    return 1;
  } catch (const UsageError& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.what());
    return 2;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "grivane: %s\n", failure.what());
    return 1;
  }
}

void addApplyCommand(CLI::App& parent, std::function<int()>& run) {
  CLI::App* apply = parent.add_subcommand("apply", "colour a graph file with a plug-in");
  // The parser writes to these fields after this function has returned; the callback's copy of the
  // pointer keeps them alive until then.
  auto options = std::make_shared<ApplyOptions>();
  // Taken as text and read here, so that a bad value gets the command's own message.
  auto seedText = std::make_shared<std::string>();
  apply->add_option("NAME", options->pluginName, "plug-in name")->required();
  apply->add_option(
      "INPUT", options->input,
      readFormatNames() + " file, or - for standard input; the bundled example if omitted");
  apply->add_option("--nodes", options->nodes,
                    "node table (id,...) of a CSV edge table (source,target,...); - for "
                    "standard input, the edge table then a file");
  CLI::Option* outputOption = apply->add_option(
      "-o,--output", options->output,
      "output file: " + writtenExtensions() + "; GraphML on standard output if omitted or -");
  // One value for each --param: in `--param a=1 graph.gml` the second word is left to INPUT.
  apply->add_option("--param", options->parameters, "a parameter as NAME=VALUE")
      ->allow_extra_args(false);
  apply->add_option(
      "--measure", options->measure,
      "compute this measure before the run, as the plug-in's measure: " + measureNames());
  apply->add_option("--size", options->size,
                    "size the nodes of pictures and the page by this numeric node attribute or "
                    "measure, with a size legend");
  apply->add_option("--weight", options->weight,
                    "weigh the edges by this numeric attribute in the measures that take weights, "
                    "or none; the edges' \"weight\" if omitted");
  apply->add_flag("--exact", options->exact,
                  "compute betweenness and closeness from every node, however long it takes, not "
                  "from a sample");
  // A plain number beside the optional in the options: the 0 is passed on only if --bins was
  // given.
  auto bins = std::make_shared<long>(0);
  CLI::Option* binsOption =
      apply->add_option("--bins", *bins, "colour K ordered classes of the measure, not its values");
  apply->add_option("--binning", options->binning, "how --bins cuts the values")
      ->check(CLI::IsMember({"quantile", "equal", "log"}))
      ->capture_default_str();
  apply->add_option("--result", options->resultName, "name of the result colour property")
      ->capture_default_str();
  CLI::Option* seedOption =
      apply->add_option("--seed", *seedText,
                        "pin the random generators, for repeatable colours and communities (0 to "
                        "4294967295)");
  apply->add_option("--legend", options->legend,
                    "write the legend as CSV to this file, or to standard output with -");
  apply
      ->add_option("--layout", options->layout,
                   "Graphviz layout engine for pictures and the page; if omitted, the file's "
                   "layout, dot for a file that ranks its nodes, else chosen by the graph's size")
      ->check(CLI::IsMember(layoutEngines()));
  apply->add_flag("--allow-local-files", options->allowLocalFiles,
                  "let pictures draw the files that image=, shapefile= and <IMG> name, from the "
                  "input file's directory only");
  apply->add_option(
      "--from", options->from,
      "read the input in this format, whatever its name: " +
          formatNames([](const FormatEntry& format) { return format.read != nullptr; }));
  apply->add_option(
      "--to", options->to,
      "write the output in this format, whatever its name: " +
          formatNames([](const FormatEntry& format) { return format.write != nullptr; }));
  apply
      ->add_option("--max-value-bytes", options->limits.maxValueBytes,
                   "refuse an input holding a value of more bytes than this; 0: no limit")
      ->capture_default_str();
  apply
      ->add_option("--max-depth", options->limits.maxDepth,
                   "refuse an input nesting markup or graphs deeper than this; 0: no limit")
      ->capture_default_str();
  // Neither flag is bound to a field, as the setting has three states: true, false, and unset when
  // both are absent.
  CLI::Option* streamOption =
      apply->add_flag("--stream",
                      "read and write the file in two passes, with memory for its distinct values "
                      "alone, where the run allows it; said in one line where it does not");
  CLI::Option* noStreamOption = apply->add_flag(
      "--no-stream",
      "read the whole file in memory, however large; by default a file whose whole graph would "
      "take half of the machine's memory is streamed where it can be");
  // Runs during parsing, so a UsageError thrown here goes to the parser's caller, not to runApply.
  // `run` is held by reference and must outlive the parse.
  apply->callback([apply, options, seedText, seedOption, bins, binsOption, outputOption,
                   streamOption, noStreamOption, &run] {
    // Has to be first: the checks below take an empty string for an option not given.
    refuseEmptyValues(*apply);
    // The count is tested, not the value, so that --seed 0 differs from no seed.
    if (seedOption->count() > 0) options->seed = parseUnsigned("--seed", *seedText);
    if (streamOption->count() > 0 && noStreamOption->count() > 0)
      throw UsageError("--stream and --no-stream: give one of them");
    if (streamOption->count() > 0) options->stream = true;
    if (noStreamOption->count() > 0) options->stream = false;
    if (binsOption->count() > 0) options->bins = *bins;
    if (!options->measure.empty() && findMeasure(options->measure) == nullptr)
      throw UsageError("--measure " + options->measure + ": expected one of " + measureNames());
    // A measure named by --size alone does not count: --weight without --measure is refused even
    // then.
    if (!options->weight.empty() && options->measure.empty())
      throw UsageError("--weight " + options->weight +
                       ": weighs the edges in a --measure; give one");
    const auto isRead = [](const FormatEntry& format) { return format.read != nullptr; };
    const auto isWritten = [](const FormatEntry& format) { return format.write != nullptr; };
    // Two tests, as the table also holds formats without a reader; the null test must precede the
    // access.
    if (!options->from.empty() &&
        (formatNamed(options->from) == nullptr || formatNamed(options->from)->read == nullptr))
      throw UsageError("--from " + options->from + ": expected one of " + formatNames(isRead));
    if (!options->to.empty() &&
        (formatNamed(options->to) == nullptr || formatNamed(options->to)->write == nullptr))
      throw UsageError("--to " + options->to + ": expected one of " + formatNames(isWritten));
    // The file name matters only without --to: an unknown extension passes when --to names the
    // format.
    if (outputOption->count() > 0 && options->to.empty() &&
        outputFormatOf(options->output) == nullptr)
      throw UsageError("-o " + options->output + ": unknown output format; expected " +
                       writtenExtensions());
    // "a=" and "a=b=c" pass, "a" and "=1" do not. An empty string fails the find first, so front()
    // is not called on it.
    for (const std::string& assignment : options->parameters)
      if (assignment.find('=') == std::string::npos || assignment.front() == '=')
        throw UsageError("--param " + assignment + ": expected NAME=VALUE");
    // Taken before the plug-ins load, so that nothing they print reaches the graph or legend.
    if (options->output.empty() || options->output == "-" || options->legend == "-")
      StandardOutput::claim();
    // Only stored here; the closure shares ownership of the options, so they last as long as it
    // does.
    run = [options] { return runApply(*options); };
  });
}

}  // namespace grvhost
