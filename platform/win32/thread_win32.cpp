/*
 * Runs a function on a Win32 thread and keeps its handle until join or detach. start passes the
 * body in a heap record that the new thread owns and frees. The destructor only closes the handle,
 * so a running thread carries on.
 */
#include "platform/thread.h"

#include <windows.h>

#include <atomic>
#include <memory>

namespace vr::platform {

namespace {

#ifdef VR_TEST_HOOKS
std::atomic<bool> gFailCreation{false};
#endif

struct Start {
  std::function<void()> body;
  HMODULE module = nullptr;  // reference held while the thread runs
};

DWORD WINAPI trampoline(LPVOID p) {
  std::unique_ptr<Start> s(static_cast<Start*>(p));
  s->body();
  HMODULE module = s->module;
  // Freed by hand, because FreeLibraryAndExitThread never returns to run the destructor. The
  // body's captures are thus destroyed while the library is still loaded.
  s.reset();
  if (module) FreeLibraryAndExitThread(module, 0);  // never returns into our code
  return 0;
}

}  // namespace

#ifdef VR_TEST_HOOKS
void failThreadCreationForTest(bool fail) { gFailCreation = fail; }
#endif

Thread::~Thread() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool Thread::start(std::function<void()> body, bool keepsLibraryLoaded) {
#ifdef VR_TEST_HOOKS
  if (gFailCreation) return false;
#endif
  auto s = std::make_unique<Start>();
  s->body = std::move(body);
  // The trampoline's address identifies the module holding this code and adds a reference to it.
  if (keepsLibraryLoaded && !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                                reinterpret_cast<LPCWSTR>(&trampoline), &s->module))
    s->module = nullptr;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, &trampoline, s.get(), 0, &id);
  if (!h) {
    if (s->module) FreeLibrary(s->module);
    return false;
  }
  // Ownership passes only after creation succeeded; on failure the unique_ptr frees the record.
  s.release();
  handle_ = h;
  id_ = id;
  return true;
}

void Thread::join() {
  if (!handle_) return;
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  id_ = 0;
}

void Thread::joinLeavingLibraryLoaded() { join(); }

void Thread::detach() {
  if (!handle_) return;
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  id_ = 0;
}

bool Thread::isCurrent() const { return handle_ && GetCurrentThreadId() == id_; }

}  // namespace vr::platform
