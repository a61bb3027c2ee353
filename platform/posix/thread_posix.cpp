#include "platform/thread.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <memory>

namespace vr::platform {

namespace {

#ifdef VR_TEST_HOOKS
std::atomic<bool> gFailCreation{false};
#endif

struct Posix {
  pthread_t thread;
  void* library = nullptr;  // our own library, held while the thread runs
};

// A reference on the shared object this code lives in; null when it is
// linked into an executable, which needs none.
void* referenceOwnLibrary() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&referenceOwnLibrary), &info) || !info.dli_fname)
    return nullptr;
  void* h = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  void* program = ::dlopen(nullptr, RTLD_NOW);
  if (program) ::dlclose(program);
  if (h && h == program) {
    ::dlclose(h);
    return nullptr;
  }
  return h;
}

void* trampoline(void* p) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(p));
  (*body)();
  return nullptr;
}

}  // namespace

#ifdef VR_TEST_HOOKS
void failThreadCreationForTest(bool fail) { gFailCreation = fail; }
#endif

Thread::~Thread() { delete static_cast<Posix*>(handle_); }

bool Thread::start(std::function<void()> body, bool keepsLibraryLoaded) {
#ifdef VR_TEST_HOOKS
  if (gFailCreation) return false;
#endif
  auto fn = std::make_unique<std::function<void()>>(std::move(body));
  auto rec = std::make_unique<Posix>();
  // The reference is dropped by the joiner, never by the thread itself: a
  // thread that let go of the last reference would return into unmapped
  // code. While it is held, an unload by the host cannot reach the engine's
  // destructor, whose join would deadlock against a dlopen in the loop
  // (both need the loader's lock).
  if (keepsLibraryLoaded) rec->library = referenceOwnLibrary();
  if (pthread_create(&rec->thread, nullptr, &trampoline, fn.get()) != 0) {
    if (rec->library) ::dlclose(rec->library);
    return false;
  }
  fn.release();
  handle_ = rec.release();
  return true;
}

void Thread::join() {
  auto* rec = static_cast<Posix*>(handle_);
  if (!rec) return;
  pthread_join(rec->thread, nullptr);
  if (rec->library) ::dlclose(rec->library);
  delete rec;
  handle_ = nullptr;
}

void Thread::joinLeavingLibraryLoaded() {
  auto* rec = static_cast<Posix*>(handle_);
  if (!rec) return;
  rec->library = nullptr;  // kept: the library is being finalised anyway
  join();
}

void Thread::detach() {
  auto* rec = static_cast<Posix*>(handle_);
  if (!rec) return;
  pthread_detach(rec->thread);
  delete rec;  // the library reference, if any, is kept on purpose
  handle_ = nullptr;
}

bool Thread::isCurrent() const {
  auto* rec = static_cast<Posix*>(handle_);
  return rec && pthread_equal(rec->thread, pthread_self());
}

}  // namespace vr::platform
