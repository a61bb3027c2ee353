#pragma once
// The racing games that send UDP datagrams to a local port: DiRT Rally 2,
// F1 23/24, WRC, BeamNG and Live for Speed. Each owns the UdpReceiver that
// GameSourceSet probes, opens and closes; the datagrams are decoded by
// racing_udp_decoders.h. read() is called by the game-source thread once
// per 2 ms tick while the game is connected; it never blocks and never
// allocates, and none of them ever sets groundState.
//
// A datagram of one byte or less counts as none waiting. DiRT Rally 2 and
// WRC take one datagram per call; F1, BeamNG and Live for Speed take every
// datagram waiting, so a game that sends several packets per frame is
// never left behind.
#include <cstdint>

#include "base/game_data.h"
#include "sources/racing_udp_decoders.h"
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
  // True for every datagram of two bytes or more, decodable or not.
  bool read(base::GameData& data);
  UdpReceiver receiver;
};

class F1Reader : public ReaderCommon {
 public:
  // The time frame is taken on every call, so it is the interval between
  // calls. True when any datagram arrived, applied or not.
  bool read(base::GameData& data);
  UdpReceiver receiver;
};

class WrcReader : public ReaderCommon {
 public:
  // True only for a datagram long enough to decode.
  bool read(base::GameData& data);
  UdpReceiver receiver;
  // The record as the last update left it; its angles give the rates. Kept
  // across resets, all zero at start.
  base::GameData previous;
};

class BeamNgReader : public ReaderCommon {
 public:
  // Time frame on every call; true when any datagram arrived.
  bool read(base::GameData& data);
  UdpReceiver receiver;
};

class LfsReader : public ReaderCommon {
 public:
  // Time frame on every call; true when any datagram arrived. After the
  // first datagram, a shorter one ends the call.
  bool read(base::GameData& data);
  UdpReceiver receiver;
  // The first 280 bytes of the last datagram that long; kept across resets.
  std::uint8_t lastDatagram[kLfsLength] = {};
};

}  // namespace vr::sources
