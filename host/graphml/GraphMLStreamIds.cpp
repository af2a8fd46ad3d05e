#include "GraphMLStreamIds.h"

namespace grvhost {

namespace {

// Numbers below this are bits of a table of 64 MiB, at most; other ids take at most
// `otherIdBytes`. Beyond these, the edges' ends cannot be checked within a stream's memory.
constexpr std::uint64_t numberedIds = std::uint64_t(1) << 29;
constexpr std::size_t otherIdBytes = std::size_t(32) << 20;

// A name split into the text before its last digits and their number; `number` is `none` when
// the digits are not a whole number written the one way (no sign, no leading zero).
struct SplitName {
  std::string_view prefix;
  std::uint64_t number = GraphMLStreamIds::none;
};

SplitName split(std::string_view name) {
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  SplitName result{name.substr(0, digits)};
  const std::size_t length = name.size() - digits;
  if (length == 0 || length > 12 || (length > 1 && name[digits] == '0')) return result;
  std::uint64_t number = 0;
  for (std::size_t at = digits; at < name.size(); ++at) number = number * 10 + (name[at] - '0');
  result.number = number;
  return result;
}

}  // namespace

GraphMLStreamIds::GraphMLStreamIds() : numbered(numberedIds / 64) {}

bool GraphMLStreamIds::add(std::string_view name, std::string& reason) {
  const SplitName parts = split(name);
  if (!prefixSet && parts.number != none) {
    prefix.assign(parts.prefix);
    prefixSet = true;
  }
  if (parts.number < numberedIds && prefixSet && parts.prefix == prefix) {
    const std::uint64_t bit = std::uint64_t(1) << (parts.number % 64);
    if ((__atomic_fetch_or(&numbered[parts.number / 64], bit, __ATOMIC_RELAXED) & bit) != 0) {
      reason = "two nodes have the id \"" + std::string(name) + "\"";
      return false;
    }
    return true;
  }
  otherBytes += name.size() + 48;
  if (otherBytes > otherIdBytes) {
    reason = "its node ids are too many to check the edges' ends by within the memory of a stream";
    return false;
  }
  if (!others.emplace(name).second) {
    reason = "two nodes have the id \"" + std::string(name) + "\"";
    return false;
  }
  return true;
}

std::uint64_t GraphMLStreamIds::numberOf(std::string_view name) const {
  const SplitName parts = split(name);
  return parts.number < numberedIds && prefixSet && parts.prefix == prefix ? parts.number : none;
}

bool GraphMLStreamIds::knownNumber(std::uint64_t number) const {
  return (__atomic_load_n(&numbered[number / 64], __ATOMIC_RELAXED) >> (number % 64) & 1) != 0;
}

bool GraphMLStreamIds::knownOther(std::string_view name) const {
  return others.count(std::string(name)) != 0;
}

bool GraphMLStreamIds::known(std::string_view name) const {
  const std::uint64_t number = numberOf(name);
  return number != none ? knownNumber(number) : knownOther(name);
}

}  // namespace grvhost
