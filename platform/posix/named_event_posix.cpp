#include "platform/named_event.h"

#include <fcntl.h>
#include <semaphore.h>

#include <cerrno>

namespace vr::platform {

namespace {

// A named semaphore stands in for the Windows event: the readers only need
// to open it (and so learn that the game published it).
struct Posix {
  sem_t* sem = SEM_FAILED;
  bool creator = false;  // we made it: unlink the name on close, like a
                         // Windows event that goes with its last handle
  std::string name;
};

std::string posixName(const std::string& name) {
  std::string n = "/";
  for (char c : name) n += (c == '\\' || c == '/') ? '_' : c;
  return n;
}

}  // namespace

NamedEvent::~NamedEvent() { close(); }

bool NamedEvent::openForWait(const std::string& name) {
  close();
  const std::string n = posixName(name);
  sem_t* s = ::sem_open(n.c_str(), 0);
  // As for shared memory: a Proton game's bridge makes "Local\x" under
  // the bare name "/x".
  if (s == SEM_FAILED && errno == ENOENT && n.rfind("/Local_", 0) == 0 && n.size() > 7) {
    s = ::sem_open(("/" + n.substr(7)).c_str(), 0);
    if (s == SEM_FAILED) errno = ENOENT;
  }
  if (s == SEM_FAILED) {
    error_ = errno;
    return false;
  }
  handle_ = new Posix{s, false, n};
  return true;
}

bool NamedEvent::create(const std::string& name) {
  close();
  const std::string n = posixName(name);
  bool creator = true;
  sem_t* s = ::sem_open(n.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (s == SEM_FAILED && errno == EEXIST) {
    creator = false;
    s = ::sem_open(n.c_str(), 0);
  }
  if (s == SEM_FAILED) {
    error_ = errno;
    return false;
  }
  handle_ = new Posix{s, creator, n};
  return true;
}

void NamedEvent::close() {
  auto* p = static_cast<Posix*>(handle_);
  if (!p) return;
  ::sem_close(p->sem);
  if (p->creator) ::sem_unlink(p->name.c_str());
  delete p;
  handle_ = nullptr;
}

}  // namespace vr::platform
