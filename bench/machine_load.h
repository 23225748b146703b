// The one-minute load average, as uptime shows it: the machine is shared, and
// every figure a benchmark tells is read beside it.
#pragma once

#include <cstdio>

namespace bench {

inline double loadAverage() {
  double load = 0;
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = 0;
    std::fclose(file);
  }
  return load;
}

}  // namespace bench
