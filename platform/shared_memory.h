#pragma once
// Named shared memory with Windows file-mapping semantics on both backends:
// - createOrOpen creates a page-file backed section of the given size, or
//   opens the existing one without ever resizing it;
// - a view larger than the object fails, as MapViewOfFile does on a smaller
//   section, so no reader can touch a byte past the end;
// - POSIX only: the name disappears when the object's creator closes it (the
//   creator unlinks, an opener never does), so a block left behind by a game
//   that has gone cannot make detection find it.
// Names map by replacing backslashes: "Local\motionRigPose" becomes
// "/Local_motionRigPose" for shm_open. Names are at most kMaxNameLength
// characters. Opening and closing allocate nothing (readers probe their
// game's block by name on every tick).
#include <cstddef>
#include <string>
#include <string_view>

namespace vr::platform {

class SharedMemory {
 public:
  static constexpr std::size_t kMaxNameLength = 255;

  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;

  // CreateFileMappingW(INVALID_HANDLE_VALUE, PAGE_READWRITE, size, name).
  bool createOrOpen(std::string_view name, std::size_t size);
  // OpenFileMappingW(FILE_MAP_READ or FILE_MAP_ALL_ACCESS, name).
  bool openExisting(std::string_view name, bool writable);

  // Maps a view of the first `size` bytes (0: the whole object). Any earlier
  // view of this object is unmapped first. Null on failure.
  void* mapView(std::size_t size, bool writable);
  void unmap();
  void close();  // unmaps too

  bool isOpen() const { return handle_ != nullptr; }
  void* view() const { return view_; }
  std::size_t viewSize() const { return viewSize_; }
  // The last create found the object already there (ERROR_ALREADY_EXISTS).
  bool alreadyExisted() const { return existed_; }
  // GetLastError() / errno of the last failed call.
  int lastError() const { return error_; }

 private:
  void* handle_ = nullptr;                    // HANDLE, or the descriptor + 1 on POSIX
  char unlinkName_[kMaxNameLength + 2] = {};  // POSIX: our own object's name, removed on close
  void* view_ = nullptr;
  std::size_t viewSize_ = 0;
  bool existed_ = false;
  int error_ = 0;
};

}  // namespace vr::platform
