#ifndef GRIVANE_HOST_USABLECORES_H
#define GRIVANE_HOST_USABLECORES_H

#include <string>

namespace grvhost {

// The cores this process may keep busy, which every part that starts threads sizes itself by:
// the CPUs its affinity allows (taskset, a container's cpuset), fewer when its control group's
// CPU quota grants less time than that. std::thread::hardware_concurrency() counts the machine's
// CPUs whatever the process may use, and threads beyond these only wait for each other.
class UsableCores {
 public:
  // This process's count, at least one, worked out on the first call.
  static unsigned int count();
  // The CPUs of this process's affinity, at least one.
  static unsigned int affinity();
  // The cores the CPU quota of the control group named in `root`/proc/self/cgroup grants, the
  // least along its path up to the hierarchy's root, rounded up (1.5 CPUs' time is two cores
  // busy part of the time); 0 when no quota limits it. `root` is "/" but for tests, which give
  // a tree of files laid out as the machine's: cgroup v2's cpu.max under sys/fs/cgroup, v1's
  // cpu.cfs_quota_us and cpu.cfs_period_us under sys/fs/cgroup/cpu,cpuacct or sys/fs/cgroup/cpu.
  static unsigned int quota(const std::string& root);
};

}  // namespace grvhost

#endif
