#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <memory>

namespace vr::platform {

namespace {

std::atomic<bool> gFailCreation{false};

struct Posix {
  pthread_t thread;
};

void* trampoline(void* p) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(p));
  (*body)();
  return nullptr;
}

}  // namespace

void failThreadCreationForTest(bool fail) { gFailCreation = fail; }

Thread::~Thread() { delete static_cast<Posix*>(handle_); }

bool Thread::start(std::function<void()> body, bool /*keepsLibraryLoaded*/) {
  if (gFailCreation) return false;
  auto fn = std::make_unique<std::function<void()>>(std::move(body));
  auto rec = std::make_unique<Posix>();
  if (pthread_create(&rec->thread, nullptr, &trampoline, fn.get()) != 0) return false;
  fn.release();
  handle_ = rec.release();
  return true;
}

void Thread::join() {
  auto* rec = static_cast<Posix*>(handle_);
  if (!rec) return;
  pthread_join(rec->thread, nullptr);
  delete rec;
  handle_ = nullptr;
}

bool Thread::isCurrent() const {
  auto* rec = static_cast<Posix*>(handle_);
  return rec && pthread_equal(rec->thread, pthread_self());
}

}  // namespace vr::platform
