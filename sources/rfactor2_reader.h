#pragma once
// rFactor 2: the 1,888-byte block "Local\Vellorapid_rf2_data" that our
// companion plug-in fills inside the game. Called by the game-source thread
// only.
#include <cstdint>

#include "base/game_data.h"
#include "platform/shared_memory.h"
#include "sources/reader.h"
#include "sources/rfactor2_decoder.h"

namespace vr::sources {

inline constexpr const char* kRFactor2Name = "Local\\Vellorapid_rf2_data";

class RFactor2Reader : public ReaderCommon {
 public:
  // connectGame: with "rFactor2.exe" running and the block present, maps it
  // and checks the validity marker. Prints its progress to standard output.
  bool openBlock();
  // resetGame: markers cleared, view unmapped, mapping closed.
  void reset();
  // Once per 2 ms tick while connected: new data when the plug-in's time
  // stamp has passed the last one seen (which survives a reset). The block
  // is read while the plug-in writes it, without a lock.
  bool read(base::GameData& data);

  platform::SharedMemory block;
  std::int32_t active = 0;
  std::int32_t mapped = 0;
  std::int32_t failed = 0;
  double lastTimeStamp = 0;
};

}  // namespace vr::sources
