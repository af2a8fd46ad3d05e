#ifndef GRIVANE_TESTS_PLUGINFIXTURE_H
#define GRIVANE_TESTS_PLUGINFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <grivane/ColorAlgorithm.h>
#include <grivane/Plugin.h>
#include <grivane/PluginContext.h>
#include <grivane/PluginLister.h>

// Loads the built plug-in once per test suite, through the framework's loader, and unloads it at
// the end; objects are created from the registry as a host would.
class LoadedPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string message;
    ASSERT_TRUE(grv::PluginLister::loadPluginLibrary(TINTSPREAD_MODULE_PATH, message)) << message;
  }
  static void TearDownTestSuite() { grv::PluginLister::unloadAllLibraries(); }

  static std::unique_ptr<grv::ColorAlgorithm> createAlgorithm(grv::PluginContext* context) {
    return grv::PluginLister::create<grv::ColorAlgorithm>("Tintspread", context);
  }
};

#endif
