// What both backends share: the object's ownership. close() is each
// backend's own (unmap, close the handle; on POSIX the creator also unlinks).
#include "platform/shared_memory.h"

#include <cstring>
#include <utility>

namespace vr::platform {

SharedMemory::~SharedMemory() { close(); }

SharedMemory::SharedMemory(SharedMemory&& o) noexcept { *this = std::move(o); }

SharedMemory& SharedMemory::operator=(SharedMemory&& o) noexcept {
  if (this != &o) {
    close();
    handle_ = std::exchange(o.handle_, nullptr);
    view_ = std::exchange(o.view_, nullptr);
    viewSize_ = std::exchange(o.viewSize_, 0);
    // Only the POSIX backend names an object to unlink; on Windows it stays empty.
    std::memcpy(unlinkName_, o.unlinkName_, sizeof unlinkName_);
    o.unlinkName_[0] = '\0';
    existed_ = o.existed_;
    error_ = o.error_;
  }
  return *this;
}

}  // namespace vr::platform
