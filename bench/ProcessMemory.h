#ifndef GRIVANE_BENCH_PROCESSMEMORY_H
#define GRIVANE_BENCH_PROCESSMEMORY_H

#include <fstream>
#include <string>

// A field of /proc/self/status, in bytes; -1 when it is missing.
inline long long statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  long long kilobytes = 0;
  while (status >> key) {
    if (key == field + ":") {
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 10, '\n');
  }
  return -1;
}

#endif
