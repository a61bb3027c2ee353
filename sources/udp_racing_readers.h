#pragma once
// The racing games that send UDP datagrams to a local port: DiRT Rally 2,
// F1 23/24, WRC, BeamNG and Live for Speed. Each owns the UdpReceiver that
// GameSourceSet probes, opens and closes. read() is called by the
// game-source thread once per 2 ms tick while the game is connected; their
// decoders are not wired in yet, so it reports no new data.
#include "engine/game_data.h"
#include "sources/reader.h"
#include "sources/udp_receiver.h"

namespace vr::sources {

inline constexpr int kDirtRally2Port = 20778;
inline constexpr int kF1Port = 20777;
inline constexpr int kWrcPort = 20788;
inline constexpr int kBeamNgPort = 4444;
inline constexpr int kLfsPort = 4123;

class DirtRally2Reader : public ReaderCommon {
 public:
  bool read(engine::GameData& d) { data = &d; return false; }
  UdpReceiver receiver;
};

class F1Reader : public ReaderCommon {
 public:
  bool read(engine::GameData& d) { data = &d; return false; }
  UdpReceiver receiver;
};

class WrcReader : public ReaderCommon {
 public:
  bool read(engine::GameData& d) { data = &d; return false; }
  UdpReceiver receiver;
};

class BeamNgReader : public ReaderCommon {
 public:
  bool read(engine::GameData& d) { data = &d; return false; }
  UdpReceiver receiver;
};

class LfsReader : public ReaderCommon {
 public:
  bool read(engine::GameData& d) { data = &d; return false; }
  UdpReceiver receiver;
};

}  // namespace vr::sources
