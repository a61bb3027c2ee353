// What both backends share: a spawn followed by its wait.
#include "platform/process.h"

namespace vr::platform {

int runProcess(const std::vector<std::string>& argv) {
  ChildProcess c;
  if (!spawnProcess(argv, c)) return -1;
  return waitProcess(c);
}

}  // namespace vr::platform
