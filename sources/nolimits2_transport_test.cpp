// The NoLimits 2 connection against a telemetry server of our own on
// 127.0.0.1:15151: the detection handshake, the reading connection, the
// per-tick request and the reset.
#include <gtest/gtest.h>

#include <chrono>

#include "sources/nolimits2_reader.h"
#include "sources/testing/game_fixtures.h"

namespace vr::sources {
namespace {

using testing::Nl2Server;

// A complete frame of type 1 without data, carrying id 1234 (0x04D2). It satisfies the handshake,
// which looks only for readability, but at 10 bytes the telemetry decoder refuses it.
const std::vector<std::uint8_t> kAnswer = {'N', 0, 1, 0, 0, 4, 0xD2, 0, 0, 'L'};

// Both ids have two different low bytes, 0x0C 0xAB and 0x04 0xD2, so a swapped byte order would
// show.
TEST(NoLimits2Transport, RequestsAreFramedBigEndian) {
  std::uint8_t r[kNl2RequestSize];
  buildNl2Request(kNl2TypeTelemetryRequest, kNl2TelemetryId, r);
  const std::uint8_t telemetry[] = {'N', 0, 5, 0, 0, 0x0C, 0xAB, 0, 0, 'L'};
  EXPECT_EQ(std::vector<std::uint8_t>(r, r + 10),
            std::vector<std::uint8_t>(telemetry, telemetry + 10));
  buildNl2Request(kNl2TypeHandshake, kNl2HandshakeId, r);
  const std::uint8_t hello[] = {'N', 0, 0, 0, 0, 0x04, 0xD2, 0, 0, 'L'};
  EXPECT_EQ(std::vector<std::uint8_t>(r, r + 10), std::vector<std::uint8_t>(hello, hello + 10));
}

// Goes through no listener, a listener that stays silent and one that answers. The port is fixed,
// so another server already listening there would break the first step.
TEST(NoLimits2Transport, HandshakeNeedsAnAnsweringServer) {
  NoLimits2Reader r;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(r.handshake("127.0.0.1"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Only the start is compared, because the text after the colon is the system's own reason.
  EXPECT_EQ(err.rfind("Error connecting to server: ", 0), 0u) << err;

  {
    // The inner scope ends the silent server before the next one needs the same port.
    Nl2Server silent({});
    ASSERT_TRUE(silent.listening());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(r.handshake("127.0.0.1")) << "no answer within 500 ms";
    // The bound lies 50 ms under the nominal wait, leaving room for timer and clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(450));
  }
  Nl2Server server(kAnswer);
  ASSERT_TRUE(server.listening());
  EXPECT_TRUE(r.handshake("127.0.0.1"));
  // The server may not have recorded the request when handshake() returns, so this polls for up to
  // 200 times 5 ms, about a second.
  for (int i = 0; i < 200 && server.requests() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::uint8_t hello[] = {'N', 0, 0, 0, 0, 0x04, 0xD2, 0, 0, 'L'};
  EXPECT_EQ(server.lastRequest(), std::vector<std::uint8_t>(hello, hello + 10));
  EXPECT_EQ(r.socket, platform::kInvalidSocket) << "the handshake keeps no socket";
}

TEST(NoLimits2Transport, ConnectSendsOneTelemetryRequestPerReadAndResetCloses) {
  NoLimits2Reader r;
  EXPECT_FALSE(r.open()) << "no server";
  EXPECT_EQ(r.socket, platform::kInvalidSocket);
  r.close();  // after a failed connect: releases nothing twice

  Nl2Server server(kAnswer);
  ASSERT_TRUE(server.listening());
  ASSERT_TRUE(r.open());
  base::GameData data;
  // False either way: with nothing waiting yet, or with kAnswer received and refused by the
  // decoder.
  EXPECT_FALSE(r.read(data)) << "no reply yet, or one not decoded yet";
  for (int i = 0; i < 200 && server.requests() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::uint8_t telemetry[] = {'N', 0, 5, 0, 0, 0x0C, 0xAB, 0, 0, 'L'};
  EXPECT_EQ(server.lastRequest(), std::vector<std::uint8_t>(telemetry, telemetry + 10));
  // read() keeps returning false for this answer, so the loop watches replyLength, which is set
  // before decoding. Each pass also sends another request.
  for (int i = 0; i < 200 && r.replyLength <= 0; ++i) {
    r.read(data);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(r.replyLength, 10) << "the server's answer was taken";
  r.close();
  EXPECT_EQ(r.socket, platform::kInvalidSocket);
  EXPECT_EQ(r.connectedMarker, 0);
}

// A server that answers every request with the same telemetry frame: the
// first read takes it, the ones after see the same frame number again.
TEST(NoLimits2Transport, TelemetryReplyIsTakenOnceThenRepeatsAreStale) {
  // Data starts at offset 9, after 'N', type, id and size. State fills 9 to 12 and the frame
  // number 13 to 16, so small values go in their last bytes, 12 and 16; 9 + 76 gives 85 for 'L'.
  std::vector<std::uint8_t> frame(kNl2TelemetryLength, 0);
  frame[0] = 'N';
  frame[2] = kNl2TypeTelemetry;
  frame[8] = kNl2TelemetryDataSize;
  frame[12] = 1;     // state: telemetry running
  // Must differ from 0, the starting lastFrame, or the decoder would take it for a frame already
  // seen.
  frame[16] = 7;     // frame number 7
  // With x, y and z left at 0 the car is level, so the 1 g set below lands whole in vertica_gravi
  // as 9.80665.
  frame[69] = 0x3F;  // w = 1.0f (big-endian 3F 80 00 00)
  frame[70] = 0x80;
  frame[77] = 0x3F;  // g-force y = 1.0f
  frame[78] = 0x80;
  frame[85] = 'L';
  Nl2Server server(frame);
  ASSERT_TRUE(server.listening());
  NoLimits2Reader r;
  ASSERT_TRUE(r.open());
  base::GameData data;
  bool taken = false;
  for (int i = 0; i < 200 && !taken; ++i) {
    taken = r.read(data);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(taken);
  EXPECT_EQ(data.values[base::ldg_gear], 7.0);
  EXPECT_NEAR(data.values[base::vertica_gravi], 9.80665, 1e-12);
  EXPECT_GT(data.timeFrame, 0.0);
  EXPECT_EQ(r.motion.lastFrame, 7);
  // Each pass gets false whether no reply is waiting or frame 7 has come again.
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(r.read(data)) << "frame 7 again";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.close();
  // close() leaves motion alone, so a reconnection to the same frame would still count it as
  // already taken.
  EXPECT_EQ(r.motion.lastFrame, 7) << "kept across a reset";
}

}  // namespace
}  // namespace vr::sources
