#pragma once
// Worker threads of the library.
//
// On Windows a worker started with keepsLibraryLoaded holds a reference on
// the library's own module for as long as it runs and drops it as it exits
// (FreeLibraryAndExitThread), so a host that unloads the library while the
// game-source loop still runs never pulls the code from under it: the unload
// then leaves the library loaded until the loop is stopped. Joining a thread
// from the unload itself is impossible there (the loader lock is held), which
// is why the reference is taken. On POSIX the unload runs the engine's
// destructor, which stops and joins the loop normally.
#include <functional>

namespace vr::platform {

class Thread {
 public:
  Thread() = default;
  ~Thread();  // must have been joined
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body on a new thread. False when the system refuses to create it.
  bool start(std::function<void()> body, bool keepsLibraryLoaded);
  void join();
  bool joinable() const { return handle_ != nullptr; }
  // The calling thread is this one.
  bool isCurrent() const;

 private:
  void* handle_ = nullptr;
  unsigned long id_ = 0;
};

// Tests only: makes the next thread creations fail, as a system out of
// resources would.
void failThreadCreationForTest(bool fail);

}  // namespace vr::platform
