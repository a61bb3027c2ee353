#pragma once
// Where "COMn" lives on Linux: a symbolic link named COMn in the port
// directory, VELLORAPID_PORT_DIR or, unset, /dev/serial/by-name (a udev rule
// such as SYMLINK+="serial/by-name/COM7" creates one for an adapter).
#include <cstdint>
#include <string>

namespace vr::platform {

std::string portDirectory();
std::string portPath(std::int32_t n);

}  // namespace vr::platform
