#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vr::platform {

namespace {

struct Posix {
  int fd = -1;
  bool creator = false;  // we made the object: unlink its name on close
  std::string name;
};

Posix* rec(void* h) { return static_cast<Posix*>(h); }

std::string posixName(const std::string& name) {
  std::string n = "/";
  for (char c : name) n += (c == '\\' || c == '/') ? '_' : c;
  return n;
}

}  // namespace

SharedMemory::~SharedMemory() { close(); }

SharedMemory::SharedMemory(SharedMemory&& o) noexcept { *this = std::move(o); }

SharedMemory& SharedMemory::operator=(SharedMemory&& o) noexcept {
  if (this != &o) {
    close();
    handle_ = std::exchange(o.handle_, nullptr);
    view_ = std::exchange(o.view_, nullptr);
    viewSize_ = std::exchange(o.viewSize_, 0);
    existed_ = o.existed_;
    error_ = o.error_;
  }
  return *this;
}

bool SharedMemory::createOrOpen(const std::string& name, std::size_t size) {
  close();
  if (size == 0) {
    error_ = EINVAL;
    return false;
  }
  const std::string n = posixName(name);
  // Try to create first, so we know whether we own the name; an existing
  // object is opened as it is and never resized.
  int fd = ::shm_open(n.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  bool creator = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::shm_open(n.c_str(), O_RDWR, 0600);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  if (creator && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    error_ = errno;
    ::close(fd);
    ::shm_unlink(n.c_str());
    return false;
  }
  existed_ = !creator;
  handle_ = new Posix{fd, creator, n};
  return true;
}

bool SharedMemory::openExisting(const std::string& name, bool writable) {
  close();
  const std::string n = posixName(name);
  int fd = ::shm_open(n.c_str(), writable ? O_RDWR : O_RDONLY, 0);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  existed_ = true;
  handle_ = new Posix{fd, false, n};
  return true;
}

void* SharedMemory::mapView(std::size_t size, bool writable) {
  unmap();
  if (!handle_) return nullptr;
  struct stat st {};
  if (::fstat(rec(handle_)->fd, &st) != 0) {
    error_ = errno;
    return nullptr;
  }
  const auto objectSize = static_cast<std::size_t>(st.st_size);
  if (size == 0) size = objectSize;
  // A view past the end of the object would SIGBUS on access; Windows
  // refuses it at map time, and so do we.
  if (size == 0 || size > objectSize) {
    error_ = EACCES;
    return nullptr;
  }
  void* v = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                   rec(handle_)->fd, 0);
  if (v == MAP_FAILED) {
    error_ = errno;
    return nullptr;
  }
  view_ = v;
  viewSize_ = size;
  return v;
}

void SharedMemory::unmap() {
  if (view_) ::munmap(view_, viewSize_);
  view_ = nullptr;
  viewSize_ = 0;
}

void SharedMemory::close() {
  unmap();
  if (Posix* p = rec(handle_)) {
    ::close(p->fd);
    if (p->creator) ::shm_unlink(p->name.c_str());
    delete p;
  }
  handle_ = nullptr;
}

}  // namespace vr::platform
