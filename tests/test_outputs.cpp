// The command's outputs as one transaction, run as a user runs the command: every way an output
// can fail leaves every existing output byte for byte as it was and no temporary file behind;
// outputs that are not regular files are written where they are; a signal in the middle of a
// write removes the temporary files; what a plug-in without parameters writes is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CommandProcess.h"
#include "TestFiles.h"

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

namespace {

const std::string karate = std::string(GRIVANE_EXAMPLES_DIR) + "/karate.graphml";
const std::string oldGraph = "an earlier graph\n";
const std::string oldLegend = "an earlier legend\n";

class CommandOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(directory.path.empty());
    writeFile(file("out.graphml"), oldGraph);
    writeFile(file("legend.csv"), oldLegend);
    writeFile(file("readonly.csv"), oldLegend);
    chmod(file("readonly.csv").c_str(), 0444);
    writeFile(file("readonly.graphml"), oldGraph);
    chmod(file("readonly.graphml").c_str(), 0444);
    ASSERT_EQ(mkdir(file("folder.graphml").c_str(), 0755), 0);
    ASSERT_EQ(symlink("out.graphml", file("link-to-out.csv").c_str()), 0);
  }

  std::string file(const std::string& name) const { return directory.file(name); }
  Outcome grivane(const std::vector<std::string>& arguments, const std::string& out = "") const {
    return runProcess(GRIVANE_COMMAND, arguments, directory.path, out);
  }
  // The names in the test's directory other than the captured output and error.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path)) {
      const std::string name = entry.path().filename().string();
      if (name != ".stdout" && name != ".stderr") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // What was there before any command ran, byte for byte.
  void expectUntouched(const std::string& shown) const {
    EXPECT_EQ(readFile(file("out.graphml")), oldGraph) << shown;
    EXPECT_EQ(readFile(file("legend.csv")), oldLegend) << shown;
    EXPECT_EQ(readFile(file("readonly.csv")), oldLegend) << shown;
    EXPECT_EQ(readFile(file("readonly.graphml")), oldGraph) << shown;
    struct stat link {};
    EXPECT_EQ(lstat(file("link-to-out.csv").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << shown;
    EXPECT_THAT(listing(),
                ::testing::ElementsAre("folder.graphml", "legend.csv", "link-to-out.csv",
                                       "out.graphml", "readonly.csv", "readonly.graphml"))
        << shown << ": no temporary or new file is left";
  }

  // Whether the process holds open a file made in the test's directory without a name.
  bool holdsUnnamedFile(pid_t process) const {
    const std::string descriptors = "/proc/" + std::to_string(process) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors)) {
      std::error_code failed;
      const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
      if (target.rfind(directory.path + "/#", 0) == 0) return true;
    }
    return false;
  }

  TemporaryDirectory directory;
};

// Every way the outputs can fail, before or after the input is read and the plug-in run: one
// message, the exit status, and nothing changed.
TEST_F(CommandOutputs, AFailingOutputChangesNoOutput) {
  const std::vector<std::string> run{"apply", "Tintspread", karate, "--measure", "degree"};
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;  // the whole of standard error, as a regular expression
  } cases[] = {
      {{"--legend", "missing-dir/x.csv", "-o", "out.graphml"},
       1,
       "^grivane: missing-dir/x.csv: cannot write: No such file or directory\n$"},
      {{"-o", "missing-dir/x.graphml", "--legend", "legend.csv"},
       1,
       "^grivane: missing-dir/x.graphml: cannot write: No such file or directory\n$"},
      {{"--legend", "readonly.csv", "-o", "out.graphml"},
       1,
       "^grivane: readonly.csv: cannot write: the file is read-only\n$"},
      {{"-o", "readonly.graphml", "--legend", "legend.csv"},
       1,
       "^grivane: readonly.graphml: cannot write: the file is read-only\n$"},
      {{"-o", "folder.graphml", "--legend", "legend.csv"},
       1,
       "^grivane: folder.graphml: cannot write: it is a directory\n$"},
      {{"-o", "out.graphml", "--legend", "out.graphml"},
       1,
       "^grivane: out.graphml: -o and --legend name the same file\n$"},
      {{"-o", "out.graphml", "--legend", "./out.graphml"},
       1,
       "^grivane: ./out.graphml: -o and --legend name the same file\n$"},
      {{"-o", "out.graphml", "--legend", "link-to-out.csv"},
       1,
       "^grivane: link-to-out.csv: -o and --legend name the same file\n$"},
      {{"-o", "new.graphml", "--legend", "./new.graphml"},
       1,
       "^grivane: ./new.graphml: -o and --legend name the same file\n$"},
      // Written in full, then found unwritable: the other output is not replaced.
      {{"-o", "out.graphml", "--legend", "/dev/full"},
       1,
       "^grivane: /dev/full: cannot write the legend: No space left on device\n$"},
      {{"-o", "/dev/full", "--legend", "legend.csv"},
       1,
       "^grivane: /dev/full: cannot write: No space left on device\n$"},
      {{"-o", "out.svg", "--legend", "/dev/full"},
       1,
       "^grivane: /dev/full: cannot write the legend: No space left on device\n$"},
      {{"-o", "/dev/full", "--to", "gml"},
       1,
       "^grivane: /dev/full: cannot write GML: No space left on device\n$"},
      {{"-o", "/dev/full", "--to", "net"},
       1,
       "\ngrivane: /dev/full: cannot write Pajek: No space left on device\n$"},
      {{"-o", "/dev/full", "--to", "cyjs"},
       1,
       "^grivane: /dev/full: cannot write JSON: No space left on device\n$"},
      {{"-o", "/dev/full", "--to", "csv"},
       1,
       "\ngrivane: /dev/full: cannot write CSV: No space left on device\n$"},
      // Refused after the outputs were opened: their temporary files go.
      {{"-o", "out.graphml", "--legend", "legend.csv", "--result", "club"},
       1,
       "^grivane: --result club: the graph's attribute \"club\" holds text, not colours\n$"},
      {{"-o", "out.graphml", "--legend", "legend.csv", "--param", "nodes=maybe"},
       2,
       "^grivane: --param nodes=maybe: expected true, false, yes, no, 1 or 0\n$"},
      // Refused before anything is opened.
      {{"-o", "out.graphml", "--legend", "legend.csv", "--seed", ""},
       2,
       "^grivane: --seed: the value is empty\n$"},
      {{"-o", "", "--legend", "legend.csv"}, 2, "^grivane: --output: the value is empty\n$"},
      {{"-o", "out.jpeg", "--legend", "legend.csv"},
       2,
       "^grivane: -o out.jpeg: unknown output format; expected .graphml, .dot, .gv, .gexf, .gml, "
       ".net, .csv, .json, .cyjs, .svg, .png or .html\n$"},
  };
  for (const auto& bad : cases) {
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
    std::string shown = "grivane";
    for (const std::string& argument : arguments) shown += " " + argument;
    const Outcome outcome = grivane(arguments);
    EXPECT_EQ(outcome.status, bad.status) << shown << "\n" << outcome.err;
    EXPECT_THAT(outcome.err, ContainsRegex(bad.message)) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    expectUntouched(shown);
  }
  // The same through a --plugins directory holding a library that is no plug-in.
  const Outcome notAPlugin =
      grivane({"--plugins", NOT_A_PLUGIN_DIR, "apply", "Tintspread", karate, "--measure", "degree",
               "-o", "out.graphml", "--legend", "legend.csv"});
  EXPECT_EQ(notAPlugin.status, 1);
  EXPECT_THAT(notAPlugin.err,
              ContainsRegex("^grivane: [^\n]*/libnot_a_plugin_fixture.so: not a plug-in: it "
                            "registered no factory\n$"));
  expectUntouched("a --plugins directory with a library that is no plug-in");
  // A temporary file that cannot be written in full: the process may write 4 KiB per file.
  const Outcome tooLarge =
      runProcess("/bin/sh",
                 {"-c", "ulimit -f 4; trap '' XFSZ; exec \"$0\" \"$@\"", GRIVANE_COMMAND, "apply",
                  "Tintspread", std::string(GRIVANE_EXAMPLES_DIR) + "/lesmiserables.graphml",
                  "--measure", "degree", "-o", "out.graphml", "--legend", "legend.csv"},
                 directory.path);
  EXPECT_EQ(tooLarge.status, 1);
  EXPECT_EQ(tooLarge.err, "grivane: out.graphml: cannot write: File too large\n");
  expectUntouched("an output larger than the process may write");
  // A plug-in that ends the process with exit() during its run.
  const Outcome quit = grivane({"--plugins", PAINTERS_DIR, "apply", "Quitter", karate, "-o",
                                "out.graphml", "--legend", "legend.csv"});
  EXPECT_EQ(quit.status, 3);
  expectUntouched("a plug-in calling exit()");
  // Plug-ins that throw, what std::exception is and what is not: one line naming the plug-in and
  // its library.
  for (const auto& [plugin, reason] :
       {std::pair<std::string, std::string>{"IntThrower",
                                            "it threw something that is no std::exception"},
        {"Complainer", "the measure is upside down"}}) {
    const Outcome thrown = grivane({"--plugins", PAINTERS_DIR, "apply", plugin, karate, "-o",
                                    "out.graphml", "--legend", "legend.csv"});
    EXPECT_EQ(thrown.status, 1) << plugin;
    EXPECT_EQ(thrown.err, "grivane: " + plugin + " (" + PAINTERS_DIR +
                              "/libpainters_fixture.so) failed on " + karate + ": " + reason +
                              "\n");
    expectUntouched("a plug-in throwing from its run");
  }
  // An input truncated while the command reads it: stopped once the file is mapped, while it
  // still is, truncated, and let go on; a command that has let the mapping go first is run again.
  // GraphML is parsed in the mapping, DOT read from it by Graphviz.
  std::string graphml = "<graphml>\n<key id=\"w\" for=\"node\" attr.type=\"double\"/>\n<graph>\n";
  std::string dot = "digraph {\n";
  for (int node = 0; node < 400000; ++node) {
    graphml += "<node id=\"n" + std::to_string(node) + "\"><data key=\"w\">" +
               std::to_string(node % 97) + "</data></node>\n";
    dot += "n" + std::to_string(node) + " [w=" + std::to_string(node % 97) + "]\n";
  }
  graphml += "</graph>\n</graphml>\n";
  dot += "}\n";
  const TemporaryDirectory inputs;
  for (const auto& [name, large] :
       {std::pair{"large.graphml", graphml}, std::pair{"large.dot", dot}}) {
    const std::string input = inputs.file(name);
    bool truncatedWhileMapped = false;
    for (int attempt = 0; attempt < 20 && !truncatedWhileMapped; ++attempt) {
      writeFile(input, large);
      const pid_t command = startProcess(GRIVANE_COMMAND,
                                         {"apply", "Tintspread", input, "--param", "metric=w", "-o",
                                          "out.graphml", "--legend", "legend.csv"},
                                         directory.path, file(".stdout"), file(".stderr"));
      ASSERT_GT(command, 0);
      const std::string maps = "/proc/" + std::to_string(command) + "/maps";
      const auto mapped = [&] { return readFile(maps).find(input) != std::string::npos; };
      // Whether it still runs, without reaping it.
      const auto running = [&] {
        siginfo_t info{};
        return waitid(P_PID, command, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
      };
      while (running()) {
        if (!mapped()) continue;
        kill(command, SIGSTOP);
        truncatedWhileMapped = mapped();
        if (truncatedWhileMapped) {
          EXPECT_EQ(truncate(input.c_str(), 4096), 0);
        }
        kill(command, SIGCONT);
        break;
      }
      const int status = waitForProcess(command);
      if (!truncatedWhileMapped) continue;
      EXPECT_EQ(status, 1) << name;
      EXPECT_EQ(readFile(file(".stderr")), "grivane: " + input + ": changed while it was read\n");
      expectUntouched("an input truncated while it is read");
    }
    EXPECT_TRUE(truncatedWhileMapped) << "the command was never stopped while it read " << name;
  }
  // Standard output that cannot be written.
  const Outcome full = grivane(run, "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "grivane: standard output: cannot write: No space left on device\n");
  expectUntouched("standard output on /dev/full");
}

// Names as long as the file system takes are written, and a link that leads back to itself is
// refused and kept.
TEST_F(CommandOutputs, LongNamesAndLinkLoops) {
  const std::vector<std::string> run{"apply", "Tintspread", karate, "--measure", "degree", "-o"};
  for (const std::size_t length : {245, 250, 255}) {
    const std::string name = std::string(length - 8, 'n') + ".graphml";
    std::vector<std::string> arguments = run;
    arguments.push_back(name);
    const Outcome outcome = grivane(arguments);
    EXPECT_EQ(outcome.status, 0) << length << ": " << outcome.err;
    EXPECT_THAT(readFile(file(name)), HasSubstr("<graphml")) << length;
    std::remove(file(name).c_str());
  }
  ASSERT_EQ(symlink("loop.graphml", file("loop.graphml").c_str()), 0);
  ASSERT_EQ(symlink("loop-b.graphml", file("loop-a.graphml").c_str()), 0);
  ASSERT_EQ(symlink("loop-a.graphml", file("loop-b.graphml").c_str()), 0);
  for (const std::string name : {"loop.graphml", "loop-a.graphml"}) {
    std::vector<std::string> arguments = run;
    arguments.push_back(name);
    const Outcome outcome = grivane(arguments);
    EXPECT_EQ(outcome.status, 1) << name;
    EXPECT_EQ(outcome.err, "grivane: " + name + ": cannot write: too many levels of links\n");
    struct stat status {};
    EXPECT_EQ(lstat(file(name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << name << " is still a link";
  }
}

// The colours #rrggbbaa that a text holds, each once.
std::set<std::string> coloursIn(const std::string& text) {
  static const std::regex colour("#[0-9a-f]{8}");
  return {std::sregex_token_iterator(text.begin(), text.end(), colour),
          std::sregex_token_iterator()};
}

// Two commands writing the same graph and legend at once: the graph and the legend left are
// always one run's.
TEST_F(CommandOutputs, TwoCommandsWritingTheSameOutputsLeaveOneRunsPair) {
  for (int round = 0; round < 40; ++round) {
    std::vector<pid_t> children;
    for (const std::string seed : {"1", "2"})
      children.push_back(
          startProcess(GRIVANE_COMMAND,
                       {"apply", "Tintspread", karate, "--measure", "degree", "--seed", seed, "-o",
                        "out.graphml", "--legend", "legend.csv"},
                       directory.path, "/dev/null", "/dev/null"));
    for (const pid_t child : children) ASSERT_EQ(waitForProcess(child), 0);
    const std::set<std::string> legend = coloursIn(readFile(file("legend.csv")));
    ASSERT_FALSE(legend.empty());
    ASSERT_EQ(coloursIn(readFile(file("out.graphml"))), legend) << "round " << round;
  }
}

// What a plug-in prints while the command writes standard output goes to standard error: the
// graph or the legend there holds nothing else.
TEST_F(CommandOutputs, WhatAPluginPrintsStaysOutOfStandardOutput) {
  const std::vector<std::string> run{"--plugins", PAINTERS_DIR, "apply", "Chatter", karate};
  for (const auto& [options, start] :
       {std::pair<std::vector<std::string>, std::string>{{}, "<?xml"},
        {{"-o", "-"}, "<?xml"},
        {{"-o", "out.graphml", "--legend", "-"}, "kind,value,color,count\n"}}) {
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Outcome outcome = grivane(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.compare(0, start.size(), start), 0) << outcome.out.substr(0, 80);
    EXPECT_EQ(outcome.out.find("Chatter"), std::string::npos);
    EXPECT_EQ(outcome.err, "Chatter loaded\nChatter is running\n");
  }
}

// Devices and descriptor files are written where they are, a link keeps pointing at the file
// it names, and the file keeps its mode.
TEST_F(CommandOutputs, OutputsThatAreNotPlainFilesAreWrittenInPlace) {
  const std::vector<std::string> run{"apply", "Tintspread", karate, "--measure", "degree"};
  std::vector<std::string> toNull = run;
  toNull.insert(toNull.end(), {"-o", "/dev/null", "--legend", "/dev/null"});
  const Outcome intoNull = grivane(toNull);
  EXPECT_EQ(intoNull.status, 0) << intoNull.err;
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode)) << "/dev/null is still the device";

  std::vector<std::string> toStdout = run;
  toStdout.insert(toStdout.end(), {"-o", "/dev/stdout", "--legend", "legend.csv"});
  const Outcome intoStdout = grivane(toStdout);
  EXPECT_EQ(intoStdout.status, 0) << intoStdout.err;
  EXPECT_THAT(intoStdout.out, HasSubstr("<graphml"));
  EXPECT_THAT(readFile(file("legend.csv")), ::testing::StartsWith("kind,value,color,count\n"));

  writeFile(file("target.graphml"), oldGraph);
  chmod(file("target.graphml").c_str(), 0640);
  ASSERT_EQ(symlink("target.graphml", file("link.graphml").c_str()), 0);
  std::vector<std::string> toLink = run;
  toLink.insert(toLink.end(), {"-o", "link.graphml"});
  const Outcome intoLink = grivane(toLink);
  EXPECT_EQ(intoLink.status, 0) << intoLink.err;
  struct stat link {};
  ASSERT_EQ(lstat(file("link.graphml").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link is kept";
  EXPECT_THAT(readFile(file("target.graphml")), HasSubstr("<graphml"));
  struct stat target {};
  ASSERT_EQ(stat(file("target.graphml").c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 0777, 0640u);
  for (const std::string& name : listing()) EXPECT_EQ(name.find(".tmp-"), std::string::npos);
}

// A signal while the graph is being written into a FIFO that nobody reads, with the legend's
// temporary file waiting beside: the command ends by that signal, the temporary file is gone
// and the old legend is intact.
TEST_F(CommandOutputs, ASignalDuringAWriteRemovesTheTemporaryFiles) {
  // A graph whose GraphML fills a pipe's buffer many times over.
  std::string graph = "graph {\n";
  for (int i = 0; i < 20000; ++i)
    graph += " n" + std::to_string(i) + " -- n" + std::to_string(i + 1) + ";\n";
  writeFile(file("long.dot"), graph + "}\n");
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0644), 0);
  // SIGKILL has no handler: the temporary files have no name to leave behind.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    const std::string shown = std::string("signal ") + strsignal(signalNumber);
    const pid_t child = startProcess(GRIVANE_COMMAND,
                                     {"apply", "Tintspread", "long.dot", "--measure", "degree",
                                      "-o", "pipe", "--legend", "legend.csv"},
                                     directory.path, file(".stdout"), file(".stderr"));
    ASSERT_GT(child, 0);
    // Opened for reading and never read: the command's write stops once the pipe is full.
    const int reader = open(file("pipe").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    int buffered = 0;
    for (int wait = 0; wait < 20000 && buffered < 60000; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_EQ(ioctl(reader, FIONREAD, &buffered), 0);
    }
    ASSERT_GE(buffered, 60000) << shown << ": the write never filled the pipe";
    EXPECT_TRUE(holdsUnnamedFile(child))
        << shown << ": the legend is written into a file of the directory with no name yet";
    for (const std::string& name : listing())
      EXPECT_EQ(name.find(".tmp-"), std::string::npos)
          << shown << ": " << name << " during the write";
    ASSERT_EQ(kill(child, signalNumber), 0);
    EXPECT_EQ(waitForProcess(child), 128 + signalNumber) << shown << ": ends by the signal";
    close(reader);
    for (const std::string& name : listing())
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << shown << ": " << name << " is left";
    EXPECT_EQ(readFile(file("legend.csv")), oldLegend) << shown;
  }
}

// A plug-in without parameters: what it paints is what is written, in GraphML and in DOT,
// and other programs read it there.
TEST_F(CommandOutputs, WhatAPluginWithoutParametersPaintsIsWritten) {
  writeFile(file("triangle.dot"), "digraph { a -> b; b -> c; c -> a }\n");
  const std::string pythonCheck =
      "import networkx as nx, sys\n"
      "g = nx.read_graphml(sys.argv[1])\n"
      "print(sorted(d.get('viewColor', '-') for _, _, d in g.edges(data=True)),\n"
      "      sorted(d.get('viewColor', '-') for _, d in g.nodes(data=True)))\n";
  writeFile(file("check.py"), pythonCheck);
  const struct {
    std::string plugin;
    std::string networkx;  // edge colours, node colours
    std::string dot;       // searched for in `dot -Tcanon`'s output
  } cases[] = {
      {"EdgePainter", "['#008080ff', '#008080ff', '#008080ff'] ['-', '-', '-']\n",
       "a -> b\t[color=\"#008080ff\""},
      {"NodeFlood", "['-', '-', '-'] ['#ffa500ff', '#ffa500ff', '#ffa500ff']\n",
       "fillcolor=\"#ffa500ff\""},
  };
  for (const auto& expected : cases) {
    for (const char* output : {"painted.graphml", "painted.dot"}) {
      const Outcome painted = grivane(
          {"--plugins", PAINTERS_DIR, "apply", expected.plugin, "triangle.dot", "-o", output});
      ASSERT_EQ(painted.status, 0) << expected.plugin << " " << output << ": " << painted.err;
    }
    const Outcome read =
        runProcess(GRIVANE_PYTHON3, {"check.py", "painted.graphml"}, directory.path);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, expected.networkx) << expected.plugin;
    const Outcome laidOut = runProcess(GRIVANE_DOT, {"-Tcanon", "painted.dot"}, directory.path);
    EXPECT_EQ(laidOut.status, 0) << laidOut.err;
    EXPECT_THAT(laidOut.out, HasSubstr(expected.dot)) << expected.plugin << "\n" << laidOut.out;
  }
}

}  // namespace
