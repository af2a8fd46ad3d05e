#include "files/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace grvhost {
namespace {

// The first line of a file, empty when it cannot be read.
std::string firstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

bool readable(const std::string& path) { return std::ifstream(path).good(); }

// Cores for `quota` microseconds of CPU time in each `period`, rounded up; 0 for no quota.
unsigned int coresFor(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<unsigned int>(std::max(1LL, (quota + period - 1) / period));
}

// cgroup v2's cpu.max: "max 100000" for none, "150000 100000" for 1.5 CPUs' time.
unsigned int versionTwo(const std::string& directory) {
  std::istringstream line(firstLine(directory + "/cpu.max"));
  std::string quota;
  long long period = 0;
  if (!(line >> quota >> period) || quota == "max") return 0;
  char* end = nullptr;
  const long long value = std::strtoll(quota.c_str(), &end, 10);
  return *end == '\0' ? coresFor(value, period) : 0;
}

// cgroup v1's cpu.cfs_quota_us (-1 for none) and cpu.cfs_period_us.
unsigned int versionOne(const std::string& directory) {
  const std::string quota = firstLine(directory + "/cpu.cfs_quota_us");
  const std::string period = firstLine(directory + "/cpu.cfs_period_us");
  if (quota.empty() || period.empty()) return 0;
  return coresFor(std::atoll(quota.c_str()), std::atoll(period.c_str()));
}

// The least quota on the group `path` under `base` and on each group above it. Within a
// container the path may name the group as the host sees it, above the mounted root: the
// directories that do not exist are passed over.
unsigned int leastOnPath(const std::string& base, std::string path,
                         unsigned int (*limit)(const std::string&)) {
  unsigned int least = 0;
  while (true) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    const unsigned int here = limit(base + path);
    if (here != 0) least = least == 0 ? here : std::min(least, here);
    if (path.empty()) return least;
    path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  }
}

bool namesCpu(const std::string& controllers) {
  std::istringstream list(controllers);
  std::string controller;
  while (std::getline(list, controller, ','))
    if (controller == "cpu") return true;
  return false;
}

}  // namespace

unsigned int UsableCores::affinity() {
  // Sets larger than the default cpu_set_t hold machines of more than 1024 CPUs.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* const set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return static_cast<unsigned int>(std::max(count, 1));
    }
    CPU_FREE(set);
    if (errno != EINVAL) break;
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned int UsableCores::quota(const std::string& root) {
  const std::string prefix = root.empty() || root.back() == '/' ? root : root + "/";
  std::ifstream groups(prefix + "proc/self/cgroup");
  std::string line;
  unsigned int least = 0;
  const auto take = [&least](unsigned int cores) {
    if (cores != 0) least = least == 0 ? cores : std::min(least, cores);
  };
  // hierarchy:controllers:path, with "0::path" for the unified hierarchy of v2.
  while (std::getline(groups, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      take(leastOnPath(prefix + "sys/fs/cgroup", path, versionTwo));
    } else if (namesCpu(controllers)) {
      for (const char* mount : {"sys/fs/cgroup/cpu,cpuacct", "sys/fs/cgroup/cpu"}) {
        if (!readable(prefix + mount + "/cpu.cfs_period_us")) continue;
        take(leastOnPath(prefix + mount, path, versionOne));
        break;
      }
    }
  }
  return least;
}

unsigned int UsableCores::count() {
  static const unsigned int cores = [] {
    const unsigned int allowed = affinity();
    const unsigned int granted = quota("/");
    return granted == 0 ? allowed : std::min(allowed, granted);
  }();
  return cores;
}

}  // namespace grvhost
