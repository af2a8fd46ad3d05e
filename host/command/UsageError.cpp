/*
 * Turns mistakes on the command line into one-line messages. refuseEmptyValues and parseUnsigned
 * throw a UsageError for values the parser let through, while usageMessage takes the error the
 * parser threw and rewords it by its class, cutting names and values out of its text at fixed
 * phrases. A required, conversion, validation or mismatch error whose text lacks the expected
 * phrase falls through to the parser's own text.
 */
#include "UsageError.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

namespace grvhost {

namespace {

// The part of the parser's text after its first ": ", where it lists what it refused.
std::string afterColon(const std::string& text) {
  const std::size_t colon = text.find(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

void refuseEmptyValues(const CLI::App& app) {
  // Has to run after the parse, which fills the results; an option that was not given has none and
  // passes.
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& value : option->results())
      if (value.empty()) throw UsageError(option->get_name() + ": the value is empty");
  }
}

std::string usageMessage(const CLI::ParseError& error, const CLI::App& app) {
  const std::string text = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::string extras = afterColon(text);
    if (extras.find(' ') != std::string::npos) {
      // The parser lists them last first.
      std::vector<std::string> words;
      std::istringstream stream(extras);
      for (std::string word; stream >> word;) words.insert(words.begin(), word);
      std::string inOrder;
      for (const std::string& word : words) inOrder += (inOrder.empty() ? "" : " ") + word;
      return "unexpected arguments: " + inOrder;
    }
    return extras + (!extras.empty() && extras.front() == '-' ? ": no such option"
                                                              : ": unexpected argument");
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (text.find("subcommand") != std::string::npos) {
      // Words left over mean that a subcommand was given but not recognised: `aply` becomes "aply:
      // no such subcommand".
      const std::vector<std::string> words = app.remaining();
      if (!words.empty())
        return words.front() + ": no such subcommand; expected plugins, describe or apply";
      return "a subcommand is required: plugins, describe or apply (see --help)";
    }
    const std::size_t is = text.find(" is required");
    if (is != std::string::npos) return text.substr(0, is) + ": required, but not given";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // "Could not convert: NAME = VALUE"
    const std::string what = afterColon(text);
    // "Could not convert: --seed = x" becomes "--seed x: expected a number"; the 3 skips " = ".
    const std::size_t equals = what.find(" = ");
    if (equals != std::string::npos)
      return what.substr(0, equals) + " " + what.substr(equals + 3) + ": expected a number";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    // "NAME: VALUE not in {A,B,C}"
    const std::size_t notIn = text.find(" not in {");
    const std::size_t colon = text.find(": ");
    // The name ends at the colon and the value lies between it and " not in {". In "--to: xyz not
    // in {a,b}" these are at 4 and 9, so 9 - 4 - 2 = 3 characters are taken, giving "--to xyz:
    // expected a|b".
    if (notIn != std::string::npos && colon != std::string::npos && colon < notIn) {
      std::string choices = text.substr(notIn + 9);
      if (!choices.empty() && choices.back() == '}') choices.pop_back();
      for (char& c : choices)
        if (c == ',') c = '|';
      return text.substr(0, colon) + " " + text.substr(colon + 2, notIn - colon - 2) +
             ": expected " + choices;
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "NAME: At Most 1 required but received 2" for an option given twice, "NAME: 1 required
    // TEXT missing" for one given no value.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos)
      return text.substr(0, colon) + (text.find("received") != std::string::npos
                                          ? ": given more than once; give it once"
                                          : ": a value is required");
  }
  return text;
}

unsigned int parseUnsigned(const std::string& option, const std::string& text) {
  const std::string expected = option + " " + text + ": expected a whole number from 0 to " +
                               std::to_string(std::numeric_limits<unsigned int>::max());
  // Without this test an empty text would pass all the others and come back as 0.
  if (text.empty()) throw UsageError(option + ": the value is empty");
  // strtoull itself accepts leading blanks and a sign, and would turn "-1" into a huge number
  // without an error.
  if (text.find_first_not_of("0123456789") != std::string::npos) throw UsageError(expected);
  // strtoull sets errno on overflow but does not clear it on success, so an old error would look
  // like a new one.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // errno catches what overflows unsigned long long; the last comparison catches 4294967296, which
  // fits there but not in the result.
  if (errno != 0 || *end != '\0' || value > std::numeric_limits<unsigned int>::max())
    throw UsageError(expected);
  return static_cast<unsigned int>(value);
}

}  // namespace grvhost
