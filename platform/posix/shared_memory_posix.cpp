#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vr::platform {

namespace {

int fdOf(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)) - 1; }
void* handleOf(int fd) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1); }

// "/" + the name with backslashes turned into underscores, on the stack.
bool posixName(std::string_view name, char (&out)[SharedMemory::kMaxNameLength + 2]) {
  if (name.size() > SharedMemory::kMaxNameLength) return false;
  out[0] = '/';
  for (std::size_t i = 0; i < name.size(); ++i)
    out[i + 1] = (name[i] == '\\' || name[i] == '/') ? '_' : name[i];
  out[name.size() + 1] = '\0';
  return true;
}

// Proton games on Linux reach their blocks through bridges that create them
// under the bare name ("/acpmf_physics"): the Windows session prefix
// "Local\" means nothing to shm_open. For a "Local\" name, writes the name
// without the prefix into `out`; false when the name has no such prefix.
bool bareName(const char* n, char (&out)[SharedMemory::kMaxNameLength + 2]) {
  constexpr char kPrefix[] = "/Local_";
  constexpr std::size_t kLength = sizeof kPrefix - 1;
  if (std::strncmp(n, kPrefix, kLength) != 0 || n[kLength] == '\0') return false;
  out[0] = '/';
  std::strcpy(out + 1, n + kLength);  // shorter than n, which fits `out`
  return true;
}

// shm_open of an existing object by its name, or, when that does not exist
// and the name is a "Local\" one, by its bare name.
int openEither(const char* n, int flags) {
  const int fd = ::shm_open(n, flags, 0);
  if (fd >= 0 || errno != ENOENT) return fd;
  char bare[SharedMemory::kMaxNameLength + 2];
  if (!bareName(n, bare)) return fd;
  const int bareFd = ::shm_open(bare, flags, 0);
  if (bareFd < 0) errno = ENOENT;  // report the name that was asked for
  return bareFd;
}

}  // namespace

bool SharedMemory::createOrOpen(std::string_view name, std::size_t size) {
  close();
  if (size == 0) {
    error_ = EINVAL;
    return false;
  }
  char n[kMaxNameLength + 2];
  if (!posixName(name, n)) {
    error_ = ENAMETOOLONG;
    return false;
  }
  // A Proton game's block under its bare name is opened as it is, as long
  // as nobody has made the "Local\" one: the readers that create-or-open
  // (Assetto Corsa's graphics block) then see the game. Otherwise try to
  // create first, so we know whether we own the name; an existing object is
  // opened as it is and never resized.
  char bare[kMaxNameLength + 2];
  int fd = -1;
  if (bareName(n, bare)) {
    fd = ::shm_open(n, O_RDWR, 0);
    if (fd < 0 && errno == ENOENT) fd = ::shm_open(bare, O_RDWR, 0);
    if (fd >= 0) {
      existed_ = true;
      handle_ = handleOf(fd);
      return true;
    }
  }
  fd = ::shm_open(n, O_RDWR | O_CREAT | O_EXCL, 0600);
  bool creator = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::shm_open(n, O_RDWR, 0600);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  if (creator && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    error_ = errno;
    ::close(fd);
    ::shm_unlink(n);
    return false;
  }
  existed_ = !creator;
  if (creator) std::memcpy(unlinkName_, n, sizeof n);
  handle_ = handleOf(fd);
  return true;
}

bool SharedMemory::openExisting(std::string_view name, bool writable) {
  close();
  char n[kMaxNameLength + 2];
  if (!posixName(name, n)) {
    error_ = ENAMETOOLONG;
    return false;
  }
  const int fd = openEither(n, writable ? O_RDWR : O_RDONLY);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  existed_ = true;
  handle_ = handleOf(fd);
  return true;
}

void* SharedMemory::mapView(std::size_t size, bool writable) {
  unmap();
  if (!handle_) return nullptr;
  struct stat st {};
  if (::fstat(fdOf(handle_), &st) != 0) {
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
                   fdOf(handle_), 0);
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
  if (handle_) {
    ::close(fdOf(handle_));
    if (unlinkName_[0]) ::shm_unlink(unlinkName_);
  }
  unlinkName_[0] = '\0';
  handle_ = nullptr;
}

}  // namespace vr::platform
