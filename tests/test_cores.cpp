/*
 * Checks how many cores grvhost::UsableCores reports, from control group quotas and from the CPU
 * affinity. The quota cases are rows of a table: each one is written out as a small fake file tree
 * in a temporary directory, and quota() is pointed at that directory instead of the real root. The
 * affinity test works on the live process, so it saves the CPU mask, narrows it and puts it back.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "TestFiles.h"
#include "files/UsableCores.h"

namespace {

struct QuotaCase {
  // Labels the case in failure messages, both through PrintTo and in the expectation itself.
  const char* what;
  // proc/self/cgroup, then the files of the tree, by their path under the root.
  std::string groups;
  std::map<std::string, std::string> files;
  // Zero stands for no quota, not for no cores; a real quota gives at least 1.
  unsigned int cores;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuotaCase.
void PrintTo(const QuotaCase& given, std::ostream* out) { *out << given.what; }

const std::string v2 = "sys/fs/cgroup";
const std::string v1 = "sys/fs/cgroup/cpu,cpuacct";

class CgroupQuota : public testing::TestWithParam<QuotaCase> {};

TEST_P(CgroupQuota, IsTheLeastAlongTheGroupsPathRoundedUp) {
  const QuotaCase& given = GetParam();
  TemporaryDirectory root;
  // The directory must exist before the file is written into it. With empty groups the file is
  // still created, just without lines.
  std::filesystem::create_directories(root.file("proc/self"));
  writeFile(root.file("proc/self/cgroup"), given.groups);
  for (const auto& [path, contents] : given.files) {
    // Cases often put several files in one directory; create_directories accepts one that already
    // exists.
    std::filesystem::create_directories(std::filesystem::path(root.file(path)).parent_path());
    writeFile(root.file(path), contents);
  }
  EXPECT_EQ(grvhost::UsableCores::quota(root.path), given.cores) << given.what;
}

// Quota over period is rounded up: 250000 / 100000 is 2.5 and gives 3, 20000 / 100000 is 0.2 and
// gives 1. With 1 CPU on the parent and 4 on the group, the smaller wins. "max", -1 and unreadable
// numbers all give 0.
INSTANTIATE_TEST_SUITE_P(
    Trees, CgroupQuota,
    testing::Values(QuotaCase{"v2 without a quota",
                              "0::/user.slice/run.scope\n",
                              {{v2 + "/cpu.max", "max 100000\n"},
                               {v2 + "/user.slice/run.scope/cpu.max", "max 100000\n"}},
                              0},
                    QuotaCase{"v2, 2.5 CPUs' time on the group",
                              "0::/user.slice/run.scope\n",
                              {{v2 + "/user.slice/run.scope/cpu.max", "250000 100000\n"}},
                              3},
                    QuotaCase{"v2, a parent's quota below the group's",
                              "0::/user.slice/run.scope\n",
                              {{v2 + "/user.slice/cpu.max", "100000 100000\n"},
                               {v2 + "/user.slice/run.scope/cpu.max", "400000 100000\n"}},
                              1},
                    QuotaCase{"v2 in a container: the host's path, the quota on the mounted root",
                              "0::/system.slice/docker-1234.scope\n",
                              {{v2 + "/cpu.max", "200000 100000\n"}},
                              2},
                    QuotaCase{"v2, a fifth of a CPU is still one core",
                              "0::/\n",
                              {{v2 + "/cpu.max", "20000 100000\n"}},
                              1},
                    QuotaCase{"v2, a value that is no number",
                              "0::/\n",
                              {{v2 + "/cpu.max", "lots 100000\n"}},
                              0},
                    QuotaCase{"v1, half a CPU",
                              "5:memory:/grp\n4:cpu,cpuacct:/grp\n",
                              {{v1 + "/grp/cpu.cfs_quota_us", "50000\n"},
                               {v1 + "/grp/cpu.cfs_period_us", "100000\n"},
                               {v1 + "/cpu.cfs_quota_us", "-1\n"},
                               {v1 + "/cpu.cfs_period_us", "100000\n"}},
                              1},
                    QuotaCase{"v1 without a quota",
                              "4:cpuacct,cpu:/grp\n",
                              {{v1 + "/grp/cpu.cfs_quota_us", "-1\n"},
                               {v1 + "/grp/cpu.cfs_period_us", "100000\n"},
                               {v1 + "/cpu.cfs_period_us", "100000\n"}},
                              0},
                    QuotaCase{"v1 mounted as cpu alone",
                              "3:cpu:/grp\n",
                              {{"sys/fs/cgroup/cpu/grp/cpu.cfs_quota_us", "400000\n"},
                               {"sys/fs/cgroup/cpu/grp/cpu.cfs_period_us", "100000\n"},
                               {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
                              4},
                    QuotaCase{"a quota on a controller other than cpu",
                              "6:cpuset:/grp\n",
                              {{"sys/fs/cgroup/cpuset/grp/cpu.cfs_quota_us", "100000\n"},
                               {"sys/fs/cgroup/cpuset/grp/cpu.cfs_period_us", "100000\n"}},
                              0},
                    QuotaCase{"no control groups at all", "", {}, 0}));

// The process limited to one of its CPUs, as taskset does, counts one.
TEST(UsableCores, FollowTheAffinity) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  const unsigned int allowed = grvhost::UsableCores::affinity();
  EXPECT_EQ(allowed, static_cast<unsigned int>(CPU_COUNT(&before)));
  // CPU 0 may not be allowed: with a mask of 2 and 3 the loop stops at 2.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  // The set starts uninitialised, so it is cleared before one bit is set.
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(grvhost::UsableCores::affinity(), 1u);
  // Restored so that later tests in this process don't run on one CPU. The check above is an
  // EXPECT, so its failure doesn't skip this.
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  // Only bounds are checked, as count() may come out lower than the affinity.
  EXPECT_GE(grvhost::UsableCores::count(), 1u);
  EXPECT_LE(grvhost::UsableCores::count(), allowed);
}

}  // namespace
