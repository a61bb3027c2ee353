// Arbitrary text as a recording for gamesim --replay: the reader either
// refuses it with a reason or gives rising ticks and rows of channels; any
// row it gives (NaN, infinities, huge values included) encodes as every
// racing game without touching a byte outside the game's datagram or block.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gamesim/game_table.h"
#include "tools/gamesim/racing_encoders.h"
#include "tools/gamesim/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr::gamesim;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Recording r;
  std::string error;
  if (!readRecording(in, r, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (r.rows.empty() || r.rows.size() != r.ticks.size() || r.channelColumns < 1) std::abort();
  for (std::size_t i = 1; i < r.ticks.size(); ++i)
    if (r.ticks[i] <= r.ticks[i - 1]) std::abort();
  for (double t : {-1.0, 0.0, 0.001, 1.0, recordingLength(r), 1e300, std::nan("")})
    if (rowAt(r, t) >= r.rows.size()) std::abort();

  const vr::base::GameData& row = r.rows[r.rows.size() / 2];
  std::vector<Datagram> out;
  std::vector<std::uint8_t> blocks[2];
  for (const GameEntry& g : gameTable) {
    if (!g.racing) continue;
    if (g.racing->datagrams) {
      out.clear();
      g.racing->datagrams(row, 7, out);
      if (out.empty()) std::abort();
    } else {
      std::span<std::uint8_t> views[2];
      for (int i = 0; i < 2; ++i) {
        blocks[i].assign(g.racing->blocks[i].size, 0);
        views[i] = blocks[i];
      }
      g.racing->write(row, 7, views);
    }
  }
  return 0;
}
