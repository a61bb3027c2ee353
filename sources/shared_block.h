#pragma once
// What the shared-memory readers share: looking for a block by name,
// holding a mapped view of one, the view as bytes, and the open and release
// with progress messages that RaceRoom, Project CARS 2 and rFactor 2 print.
// Called by the game-source thread only.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/shared_memory.h"

namespace vr::sources {

// "Opened and closed again at once": the block exists right now. Also how
// a reader sees that a game still publishes its block (our own view keeps
// the old content readable after the game has quit): POSIX drops the name
// when the game closes the block; Windows keeps a section and its name
// while any handle is open, ours included, so there this passes for as
// long as we hold the block.
bool blockPresent(const char* name);

// Creates or opens `name` and maps `size` bytes read-only into `block`.
// On failure `block` holds nothing. On POSIX a block created here is
// unlinked again when `block` closes, so a probe leaves no name behind.
bool holdBlock(platform::SharedMemory& block, const char* name, std::size_t size);

// The mapped view as bytes; empty while nothing is mapped.
std::span<const std::uint8_t> viewOf(const platform::SharedMemory& block);

// A block a game creates, opened by name with the markers and messages the
// host's log shows: "Memory mapped successfully" on success, "Failed to
// open mapping" / "Failed to map buffer" (no newline) on failure.
struct MarkedBlock {
  platform::SharedMemory block;
  std::int32_t active = 0;
  std::int32_t mapped = 0;
  std::int32_t failed = 0;

  // False without output when already mapped or the block is absent.
  // `announce`, when not null, is printed once the block is found.
  bool open(const char* name, std::size_t size, const char* announce = nullptr);
  // The open after the checks: open by name, map `size` bytes, and, when
  // `valid` is given, ask it about the view; a refused view is closed
  // without a message. Nothing of a failed map stays held.
  bool map(const char* name, std::size_t size,
           bool (*valid)(std::span<const std::uint8_t> view) = nullptr);
  // Clear mapped, close (which unmaps), clear active.
  void release();
  // The per-tick check of a live block: active while the game still
  // publishes `name` (see blockPresent), cleared and false once it does not.
  bool stillPublished(const char* name);
};

}  // namespace vr::sources
