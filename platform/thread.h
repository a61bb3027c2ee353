#pragma once
// Worker threads of the library.
//
// A worker started with keepsLibraryLoaded holds a reference on the
// library's own module for as long as it runs, so a host that unloads the
// library while the game-source loop still runs never pulls the code from
// under it: the unload then leaves the library loaded until the loop is
// stopped. Joining the loop from the unload itself is impossible on both
// systems: the unload holds the loader's lock, and the loop needs it too (a
// thread exit on Windows, the SimConnect dlopen on Linux).
// Windows drops the reference as the thread exits (FreeLibraryAndExitThread);
// POSIX has no such call, so the joiner drops it after the join.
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
  // The same join for the library's own finalisation (its static
  // destructors, which run at process exit even while the loop's reference
  // keeps the library loaded): the reference the thread held is left in
  // place. Dropping it there would let the loader unmap the code that is
  // running the join. Windows: as join (the thread let go as it exited).
  void joinLeavingLibraryLoaded();
  // Lets the thread run on its own (the network workers, which nothing
  // joins). Windows still drops the library reference as the thread exits;
  // POSIX cannot drop it from the thread itself, so a detached thread's
  // reference stays for the life of the process and the library is never
  // unloaded under it.
  void detach();
  bool joinable() const { return handle_ != nullptr; }
  // The calling thread is this one.
  bool isCurrent() const;

 private:
  void* handle_ = nullptr;
  unsigned long id_ = 0;
};

#ifdef VR_TEST_HOOKS
// Tests only: makes the next thread creations fail, as a system out of
// resources would. Compiled only into the test build of this file
// (vr_thread_test_hooks), never into the shipped library.
void failThreadCreationForTest(bool fail);
#endif

}  // namespace vr::platform
