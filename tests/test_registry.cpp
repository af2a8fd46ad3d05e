// The plug-in registry and loader, driven through the real loading path of the built plug-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grivane/AlgorithmCategories.h>
#include <grivane/ColorAlgorithm.h>
#include <grivane/Plugin.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>

namespace {

// Drives the static plug-in lister with real shared libraries and checks what it then reports:
// names, library paths, factory counts and error texts. The lister's state belongs to the process
// and outlives a test, so the Registry tests get the built library loaded before the body and
// everything unloaded after it. The Loader tests expect an empty lister at their start and load
// for themselves. A single load answers with a bool and a message, a directory load with a list of
// problems in which empty means success.
const std::string modulePath = TINTSPREAD_MODULE_PATH;

// An algorithm type no library provides, for create<T> to refuse.
class UnrelatedAlgorithm : public grv::Algorithm {
 public:
  using grv::Algorithm::Algorithm;
};

// An algorithm of this test, declaring its results value-wise (as a plug-in does from its
// constructor) or not.
class LocalAlgorithm : public grv::Algorithm {
 public:
  // The context may be null here: the test builds these objects directly and asks them for nothing
  // but valueWise().
  LocalAlgorithm(const grv::PluginContext* context, bool valueWise) : grv::Algorithm(context) {
    if (valueWise) declareValueWise();
  }
  bool run() override { return true; }
  std::string category() const override { return grv::ALGORITHM_CATEGORY; }
  std::string name() const override { return "local"; }
  std::string group() const override { return ""; }
  std::string author() const override { return ""; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "1.0"; }
  std::string grivaneRelease() const override { return "5.1.0"; }
};

// The objects a test creates are locals of its body, so they are destroyed before TearDown unloads
// the library that holds their code.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    // A fatal failure in SetUp makes googletest skip the test body, so a body can count on the one
    // library being there.
    ASSERT_TRUE(grv::PluginLister::loadPluginLibrary(modulePath, message)) << message;
  }
  // Called after a failed body as well, so one failing test does not leave its libraries to the
  // next.
  void TearDown() override { grv::PluginLister::unloadAllLibraries(); }
};

// Takes one library through its whole life: load, create, describe, unload, load again. The steps
// build on each other, so the pointers are asserted fatally before they are used.
TEST_F(Registry, LoadsCreatesDescribesUnloadsAndLoadsAgain) {
  EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 1u);
  EXPECT_EQ(grv::PluginLister::availablePlugins(), std::vector<std::string>{"Tintspread"});
  EXPECT_EQ(grv::PluginLister::pluginLibrary("Tintspread"), modulePath);

  // Declared before the plug-ins made with it, so it is destroyed after them.
  grv::AlgorithmContext context;
  std::unique_ptr<grv::Plugin> first = grv::PluginLister::create("Tintspread", &context);
  std::unique_ptr<grv::Plugin> second = grv::PluginLister::create("Tintspread", &context);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->getParameters().size(), 4u);
  EXPECT_EQ(second->getParameters().size(), 4u);
  // Compares addresses, not contents: two lists of four entries could still be one shared list,
  // and then a change through one object would show in the other.
  EXPECT_NE(&first->getParameters(), &second->getParameters());
  // The object is a framework colour algorithm, and create<T> refuses a type it is not.
  EXPECT_NE(grv::PluginLister::create<grv::ColorAlgorithm>("Tintspread", &context), nullptr);
  EXPECT_EQ(grv::PluginLister::create<UnrelatedAlgorithm>("Tintspread", &context), nullptr);

  // The split fields follow from the release strings: "1.0" gives major 1 and minor 0, "5.1.0"
  // gives major 5 and minor 1.
  const struct {
    const char* what;
    std::string actual;
    std::string expected;
  } description[] = {
      {"name", first->name(), "Tintspread"},
      {"category", first->category(), "Coloring"},
      {"group", first->group(), ""},
      {"date", first->date(), "09/27/2012"},
      {"info", first->info(),
       "A HSV coloration based on the golden ratio to attribute distant colors to adjacent "
       "metric values"},
      {"release", first->release(), "1.0"},
      {"grivaneRelease", first->grivaneRelease(), "5.1.0"},
      {"major", first->major(), "1"},
      {"minor", first->minor(), "0"},
      {"grivaneMajor", first->grivaneMajor(), "5"},
      {"grivaneMinor", first->grivaneMinor(), "1"},
      {"programmingLanguage", first->programmingLanguage(), "C++"},
      {"icon", first->icon(), ":/grivane/gui/icons/32/plugin_algorithm.png"},
  };
  // The checks are not fatal, so one wrong row does not hide the rows after it.
  for (const auto& row : description) EXPECT_EQ(row.actual, row.expected) << row.what;
  EXPECT_FALSE(first->author().empty());
  // Two objects of one plug-in share the id, so it cannot serve to tell objects apart.
  EXPECT_EQ(first->id(), second->id());

  // Each call builds a new string.
  const std::string name1 = first->name();
  // Both strings are alive when their buffers are compared. Had the first been freed, its memory
  // could be handed out again and the addresses could agree by chance.
  const std::string name2 = first->name();
  EXPECT_EQ(name1, name2);
  EXPECT_NE(name1.data(), name2.data());

  // Both objects must go before the library does, since the code of their destructors lives in it.
  first.reset();
  second.reset();
  ASSERT_TRUE(grv::PluginLister::unloadPluginLibrary(modulePath));
  EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 0u);
  // An unknown name gives null, not an exception, so callers have to test the pointer.
  EXPECT_EQ(grv::PluginLister::create("Tintspread", &context), nullptr);
  EXPECT_TRUE(grv::PluginLister::loadedLibraries().empty());

  std::string message;
  ASSERT_TRUE(grv::PluginLister::loadPluginLibrary(modulePath, message)) << message;
  // The second load must bring the factory back exactly once: 0 would mean it was not registered
  // again, 2 that the unload left something behind.
  EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 1u);
  std::unique_ptr<grv::Plugin> again = grv::PluginLister::create("Tintspread", &context);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name(), "Tintspread");
}

// Undeclared unless the plug-in says so, and said of that object alone: an object made later at
// the same address does not inherit it.
TEST_F(Registry, ValueWiseResultsAreDeclaredByThePluginAlone) {
  // The lister's own description object: it is read here and not deleted. The cast gives null for
  // an unknown name as well as for a plug-in that is no algorithm.
  const auto* tintspread =
      dynamic_cast<const grv::Algorithm*>(grv::PluginLister::pluginInformation("Tintspread"));
  ASSERT_NE(tintspread, nullptr);
  EXPECT_TRUE(tintspread->valueWise());
  // Reuse of a freed address is likely but not certain, so several rounds give it more chances.
  for (int round = 0; round < 3; ++round) {
    auto declared = std::make_unique<LocalAlgorithm>(nullptr, true);
    EXPECT_TRUE(declared->valueWise());
    // Freed first so that the next object, of the same size, can land on this address. A
    // declaration remembered by address and not cleared would then make the undeclared object
    // answer true.
    declared.reset();
    const auto undeclared = std::make_unique<LocalAlgorithm>(nullptr, false);
    EXPECT_FALSE(undeclared->valueWise());
  }
}

// The fixture has made the first load, so the call here is the second. The count of 1 shows that
// the refusal neither added a factory nor dropped the existing one.
TEST_F(Registry, LoadingTheSameLibraryTwiceIsRefused) {
  std::string message;
  EXPECT_FALSE(grv::PluginLister::loadPluginLibrary(modulePath, message));
  EXPECT_NE(message.find("already loaded"), std::string::npos) << message;
  EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 1u);
}

// The second library brings Fresh and Tintspread. Fresh is free, but Tintspread is taken, so the
// whole library has to be refused and Fresh must not stay behind half registered.
TEST_F(Registry, ALibraryRefusedForATakenNameLeavesEverythingAsItWas) {
  // Copies taken before the attempt, to compare the complete lists afterwards and not just their
  // sizes.
  const std::vector<std::string> plugins = grv::PluginLister::availablePlugins();
  const std::vector<std::string> libraries = grv::PluginLister::loadedLibraries();
  std::string message;
  EXPECT_FALSE(grv::PluginLister::loadPluginLibrary(TAKEN_NAME_MODULE_PATH, message));
  EXPECT_NE(message.find("a plug-in named \"Tintspread\" is already registered by " + modulePath),
            std::string::npos)
      << message;
  EXPECT_EQ(grv::PluginLister::availablePlugins(), plugins);
  EXPECT_EQ(grv::PluginLister::loadedLibraries(), libraries);
  EXPECT_EQ(grv::PluginLister::create("Fresh"), nullptr);
  EXPECT_EQ(grv::PluginLister::pluginLibrary("Tintspread"), modulePath);

  // Alone, the same library loads whole: it was refused for the name only.
  grv::PluginLister::unloadAllLibraries();
  ASSERT_TRUE(grv::PluginLister::loadPluginLibrary(TAKEN_NAME_MODULE_PATH, message)) << message;
  // The comparison depends on order: Fresh is expected before Tintspread.
  EXPECT_EQ(grv::PluginLister::availablePlugins(),
            (std::vector<std::string>{"Fresh", "Tintspread"}));
  EXPECT_NE(grv::PluginLister::create<grv::ColorAlgorithm>("Fresh"), nullptr);
}

TEST_F(Registry, CheckAcceptsEveryMessageAndLeavesItAlone) {
  const std::unique_ptr<grv::Algorithm> algorithm =
      grv::PluginLister::create<grv::Algorithm>("Tintspread");
  ASSERT_NE(algorithm, nullptr);
  // Empty, short and long text: a check that cleared, appended to or cut the caller's message
  // would change at least one of them.
  for (const std::string& original :
       {std::string(), std::string("previous message"), std::string(1000, 'x')}) {
    std::string message = original;
    EXPECT_TRUE(algorithm->check(message));
    EXPECT_EQ(message, original);
  }
}

TEST(Loader, ErrorsNameTheFileAndRegisterNothing) {
  const std::string missing = std::string(GRIVANE_TEST_DATA_DIR) + "/no-such-plugin.so";
  const std::string notElf = std::string(GRIVANE_TEST_DATA_DIR) + "/not-a-plugin.so";
  // A real shared library that registers no factory: the C library's math part.
  const std::string noFactory = "libm.so.6";
  // Three ways to fail: the file is absent, is no library, or opens but registers nothing. The
  // last is a bare name without a directory, left to the system's library search.
  for (const std::string& file : {missing, notElf, noFactory}) {
    std::string message;
    EXPECT_FALSE(grv::PluginLister::loadPluginLibrary(file, message)) << file;
    // rfind with position 0 can match only at the very start, so this is a prefix test: the
    // message opens with the file as the caller spelt it.
    EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << message;
    EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 0u) << file;
    // This matters most for the library that did open: having no factory, it must not stay listed.
    EXPECT_TRUE(grv::PluginLister::loadedLibraries().empty()) << file;
  }
  std::string message;
  grv::PluginLister::loadPluginLibrary(missing, message);
  // This text and the ELF one below are the system's own wording, passed on after the file name,
  // so they depend on the platform's dynamic linker.
  EXPECT_NE(message.find("No such file"), std::string::npos) << message;
  grv::PluginLister::loadPluginLibrary(notElf, message);
  EXPECT_NE(message.find("invalid ELF header"), std::string::npos) << message;
  grv::PluginLister::loadPluginLibrary(noFactory, message);
  EXPECT_NE(message.find("registered no factory"), std::string::npos) << message;
}

TEST(Loader, DirectoryLoadReportsEachBadFileAndKeepsTheGoodOnes) {
  // Everything before the last slash: "/a/b/libx.so" gives "/a/b".
  const std::string pluginDir = modulePath.substr(0, modulePath.rfind('/'));
  EXPECT_TRUE(grv::PluginLister::loadPluginDirectory(pluginDir).empty());
  // The build's plug-in directory holds Tintspread and Palette.
  EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 2u);
  // Naming the directory again, under the same or another spelling, loads nothing twice.
  EXPECT_TRUE(grv::PluginLister::loadPluginDirectory(pluginDir).empty());
  EXPECT_TRUE(grv::PluginLister::loadPluginDirectory(pluginDir + "/").empty());
  EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 2u);
  const std::vector<std::string> loaded = grv::PluginLister::loadedLibraries();
  EXPECT_EQ(loaded.size(), 2u);
  // The directory load must record the path in the same spelling as a direct load, or the two
  // could not recognise each other's libraries.
  EXPECT_NE(std::find(loaded.begin(), loaded.end(), modulePath), loaded.end());
  grv::PluginLister::unloadAllLibraries();

  const std::vector<std::string> problems =
      grv::PluginLister::loadPluginDirectory(GRIVANE_TEST_DATA_DIR);
  // Fatal, because the next line reads the first entry.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("not-a-plugin.so"), std::string::npos);
  // A directory that cannot be read is itself reported as one problem.
  EXPECT_EQ(grv::PluginLister::loadPluginDirectory("/no/such/dir").size(), 1u);
}

// A directory's entries that are no regular files are passed over: a FIFO named like a library
// would hold the loader until something wrote into it.
TEST(Loader, DirectoryLoadTakesRegularFilesOnly) {
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char pattern[] = "/tmp/grivane-plugins-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string directory = pattern;
  // All three entries are named like libraries, so the name alone cannot rule any of them out.
  ASSERT_EQ(mkfifo((directory + "/libfifo.so").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((directory + "/libfolder.so").c_str(), 0755), 0);
  // A link to a regular file is to be taken, so the file type has to be judged after following the
  // link. It accounts for the one factory expected below.
  ASSERT_EQ(symlink(modulePath.c_str(), (directory + "/liblinked.so").c_str()), 0);
  // Should the loader open the FIFO, this writer lets it go on, to a refusal the test sees.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Opening the write end releases a reader blocked in open, and closing it gives that reader
    // end of file. With O_NONBLOCK the open fails at once when nobody reads, so the thread ends
    // even if the loader left the FIFO alone.
    const int fifo = open((directory + "/libfifo.so").c_str(), O_WRONLY | O_NONBLOCK);
    if (fifo >= 0) close(fifo);
  });
  EXPECT_TRUE(grv::PluginLister::loadPluginDirectory(directory).empty());
  EXPECT_EQ(grv::PluginLister::registeredFactoryCount(), 1u);
  grv::PluginLister::unloadAllLibraries();
  // The thread uses `directory` by reference, and destroying a thread that is still joinable would
  // end the program.
  writer.join();
  // rmdir removes empty directories only, so the entries go first. unlink removes the link itself
  // and leaves the plug-in it points to.
  for (const char* name : {"/libfifo.so", "/liblinked.so"}) unlink((directory + name).c_str());
  rmdir((directory + "/libfolder.so").c_str());
  rmdir(directory.c_str());
}

TEST(Categories, HoldTheFrameworkNames) {
  // Double and integer algorithms share "Measure", so the category alone does not tell those two
  // kinds apart.
  const struct {
    const std::string& constant;
    const char* value;
  } categories[] = {
      {grv::ALGORITHM_CATEGORY, "Algorithm"},
      {grv::PROPERTY_ALGORITHM_CATEGORY, "Property"},
      {grv::BOOLEAN_ALGORITHM_CATEGORY, "Selection"},
      {grv::COLOR_ALGORITHM_CATEGORY, "Coloring"},
      {grv::DOUBLE_ALGORITHM_CATEGORY, "Measure"},
      {grv::INTEGER_ALGORITHM_CATEGORY, "Measure"},
      {grv::LAYOUT_ALGORITHM_CATEGORY, "Layout"},
      {grv::SIZE_ALGORITHM_CATEGORY, "Resizing"},
      {grv::STRING_ALGORITHM_CATEGORY, "Labeling"},
  };
  for (const auto& row : categories) EXPECT_EQ(row.constant, row.value);
}

}  // namespace
