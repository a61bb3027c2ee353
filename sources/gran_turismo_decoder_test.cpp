// Gran Turismo 7: Salsa20/20 against the algorithm's published vectors, the
// decryption against a real encrypted packet, and the decoder against real
// decrypted packets of two recorded laps (testdata/gt7, see its README):
// the car's speed along its own forward axis, rates that agree with the
// angles' change, a turn's centripetal force on the right side, and every
// malformed packet refused without a change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/decode_util.h"
#include "sources/gran_turismo_decoder.h"
#include "sources/gravity.h"
#include "sources/salsa20.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::string& name) {
  const std::string path = std::string(VR_TESTDATA_DIR) + "/gt7/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture's packets of `length` bytes, laid end to end.
std::vector<Bytes> packets(const std::string& name, std::size_t length) {
  const Bytes all = readFile(name);
  EXPECT_EQ(all.size() % length, 0u);
  std::vector<Bytes> out;
  for (std::size_t at = 0; at + length <= all.size(); at += length)
    out.emplace_back(all.begin() + static_cast<long>(at),
                     all.begin() + static_cast<long>(at + length));
  return out;
}

Bytes hex(const char* text) {
  Bytes b;
  for (const char* p = text; p[0] && p[1]; p += 2)
    b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return b;
}

std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

TEST(Salsa20, PublishedVectors) {
  // The core of an all-zero input is zero.
  std::uint8_t zero[64] = {}, out[64];
  salsa20Core(zero, out);
  EXPECT_EQ(Bytes(out, out + 64), Bytes(64, 0));

  // The hash function's example from the algorithm's definition.
  const std::uint8_t in[64] = {211, 159, 13,  115, 76,  55,  82,  183, 3,   117, 222, 37,  191,
                               187, 234, 136, 49,  237, 179, 48,  1,   106, 178, 219, 175, 199,
                               166, 48,  86,  16,  179, 207, 31,  240, 32,  63,  15,  83,  93,
                               161, 116, 147, 48,  113, 238, 55,  204, 36,  79,  201, 235, 79,
                               3,   81,  156, 47,  203, 26,  244, 243, 88,  118, 104, 54};
  const std::uint8_t want[64] = {109, 42,  178, 168, 156, 240, 248, 238, 168, 196, 190, 203, 26,
                                 110, 170, 154, 29,  29,  150, 26,  150, 30,  235, 249, 190, 163,
                                 251, 48,  69,  144, 51,  57,  118, 40,  152, 157, 180, 57,  27,
                                 94,  107, 42,  236, 35,  27,  111, 114, 114, 219, 236, 232, 135,
                                 111, 155, 110, 18,  24,  232, 95,  158, 179, 19,  48,  202};
  salsa20Core(in, out);
  EXPECT_EQ(Bytes(out, out + 64), Bytes(want, want + 64));

  // The 32-byte-key expansion example: k = 1..16, 201..216; n = 101..116
  // (nonce 101..108, block counter 109..116 little-endian).
  std::uint8_t key[32], nonce[8];
  for (int i = 0; i < 16; ++i)
    key[i] = static_cast<std::uint8_t>(1 + i), key[16 + i] = static_cast<std::uint8_t>(201 + i);
  for (int i = 0; i < 8; ++i) nonce[i] = static_cast<std::uint8_t>(101 + i);
  std::uint64_t counter = 0;
  for (int i = 7; i >= 0; --i) counter = counter << 8 | static_cast<std::uint64_t>(109 + i);
  const std::uint8_t expanded[64] = {
      69,  37,  68,  39,  41,  15,  107, 193, 255, 139, 122, 6,   170, 233, 217, 98,
      89,  144, 182, 106, 21,  51,  200, 65,  239, 49,  222, 34,  215, 114, 40,  126,
      104, 197, 7,   225, 197, 153, 31,  2,   102, 78,  76,  176, 84,  245, 246, 184,
      177, 160, 133, 130, 6,   72,  149, 119, 192, 195, 132, 236, 234, 103, 246, 74};
  std::uint8_t stream[64] = {};
  salsa20Xor(key, nonce, counter, stream, 64);
  EXPECT_EQ(Bytes(stream, stream + 64), Bytes(expanded, expanded + 64));

  // The eSTREAM vectors for 256-bit keys, set 1, vector 0: key 80 00 .. 00,
  // IV 0; the first 64 bytes of key stream, then bytes 192..255 (block 3:
  // the counter advances across a call).
  std::uint8_t k80[32] = {0x80}, iv0[8] = {};
  std::uint8_t ks[256] = {};
  salsa20Xor(k80, iv0, 0, ks, sizeof ks);
  EXPECT_EQ(Bytes(ks, ks + 64),
            hex("E3BE8FDD8BECA2E3EA8EF9475B29A6E7003951E1097A5C38D23B7A5FAD9F6844"
                "B22C97559E2723C7CBBD3FE4FC8D9A0744652A83E72A9C461876AF4D7EF1A117"));
  // A stream cut in two calls at a block boundary is the same stream.
  std::uint8_t tail[64] = {};
  salsa20Xor(k80, iv0, 3, tail, 64);
  EXPECT_EQ(Bytes(tail, tail + 64), Bytes(ks + 192, ks + 256));
}

// The real encrypted 'A' packet: the magic, and fields from every 64-byte
// block of the key stream that agree with each other.
TEST(GranTurismoDecrypt, TheRecordedEncryptedPacketDecrypts) {
  const Bytes enc = readFile("encrypted_A_296.bin");
  ASSERT_EQ(enc.size(), kGt7LengthA);
  std::uint8_t p[kGt7MaxLength];
  ASSERT_TRUE(decryptGranTurismo(span(enc), p));
  const std::span<const std::uint8_t> b(p, enc.size());
  EXPECT_EQ(loadU32(b, 0), kGt7Magic);
  const double vx = loadF32(b, gt7::kVelocity), vy = loadF32(b, gt7::kVelocity + 4),
               vz = loadF32(b, gt7::kVelocity + 8);
  EXPECT_NEAR(speedOf(vx, vy, vz), loadF32(b, gt7::kSpeed), 1e-3) << "blocks 0 and 1";
  EXPECT_NEAR(loadF32(b, gt7::kSpeed), 55.626, 1e-3);
  EXPECT_EQ(loadU32(b, gt7::kPacketId), 175771u);
  // Block 4: the gear ratios at 0x104, falling from first to seventh.
  for (int g = 0; g < 6; ++g) EXPECT_GT(loadF32(b, 0x104 + 4 * g), loadF32(b, 0x108 + 4 * g));
  EXPECT_TRUE(granTurismoDatagram(span(enc)));

  // The other nonce masks do not decrypt it, nor does one flipped IV bit.
  Bytes asB = enc;
  asB.resize(kGt7LengthB);
  EXPECT_FALSE(decryptGranTurismo(span(asB), p));
  Bytes flipped = enc;
  flipped[gt7::kIv] ^= 1;
  EXPECT_FALSE(granTurismoDatagram(span(flipped)));
}

// Each format's length picks its nonce mask: a recorded 'C' packet cut to
// each length, encrypted as the console does, decrypts back to itself;
// anything of another length is refused.
TEST(GranTurismoDecrypt, EachFormatRoundTripsAndOtherLengthsAreRefused) {
  const Bytes plain = packets("demo_C_368_turns.bin", kGt7LengthC).at(0);
  for (const std::size_t length : {kGt7LengthA, kGt7LengthB, kGt7LengthTilde, kGt7LengthC}) {
    SCOPED_TRACE(length);
    Bytes cut(plain.begin(), plain.begin() + static_cast<long>(length));
    Bytes enc = cut;
    ASSERT_TRUE(encryptGranTurismo({enc.data(), enc.size()},
                                   0x1234ABCDu + static_cast<std::uint32_t>(length)));
    EXPECT_NE(enc, cut);
    std::uint8_t back[kGt7MaxLength];
    ASSERT_TRUE(decryptGranTurismo(span(enc), back));
    cut[gt7::kIv] = back[gt7::kIv], cut[gt7::kIv + 1] = back[gt7::kIv + 1];
    cut[gt7::kIv + 2] = back[gt7::kIv + 2], cut[gt7::kIv + 3] = back[gt7::kIv + 3];
    EXPECT_EQ(Bytes(back, back + length), cut);
  }
  EXPECT_EQ(granTurismoFormat(296), 'A');
  EXPECT_EQ(granTurismoFormat(316), 'B');
  EXPECT_EQ(granTurismoFormat(344), '~');
  EXPECT_EQ(granTurismoFormat(368), 'C');
  for (const std::size_t length : {0u, 4u, 295u, 297u, 315u, 367u, 369u, 1024u}) {
    Bytes b(length, 0);
    Bytes copy = b;
    std::uint8_t out[kGt7MaxLength];
    EXPECT_FALSE(decryptGranTurismo(span(b), out)) << length;
    EXPECT_FALSE(encryptGranTurismo({b.data(), b.size()}, 1)) << length;
    EXPECT_EQ(b, copy);
  }
}

struct Lap {
  const char* file;
  std::size_t length;
};

// Both recordings ('C' with the console's accelerations, 'A' without):
// the speed along the car's nose is the packet's speed, the heading, pitch
// and roll change as their rates say, and in each turn (eight packets
// right, eight left) the yaw rate has the turn's sign.
TEST(GranTurismoDecoder, RecordedTurnsFollowTheConvention) {
  for (const Lap lap :
       {Lap{"demo_C_368_turns.bin", kGt7LengthC}, Lap{"replay_A_296_turns.bin", kGt7LengthA}}) {
    SCOPED_TRACE(lap.file);
    const auto ps = packets(lap.file, lap.length);
    ASSERT_EQ(ps.size(), 16u);
    for (int turn = 0; turn < 2; ++turn) {
      SCOPED_TRACE(turn == 0 ? "right turn" : "left turn");
      GranTurismoHistory h;
      GameData d;
      std::vector<GameData> seen;
      for (int i = 0; i < 8; ++i) {
        const Bytes& p = ps[static_cast<std::size_t>(turn * 8 + i)];
        ASSERT_TRUE(decodeGranTurismo(span(p), h, d));
        seen.push_back(d);
        EXPECT_NEAR(d.values[longitu_speed], d.values[speed], 0.05 * d.values[speed]);
        EXPECT_GT(d.values[speed], 10.0);
        EXPECT_LT(std::fabs(d.values[lateral_speed]), 0.2 * d.values[speed]);
        EXPECT_GT(d.values[rpm], 1000.0);
        EXPECT_GT(turn == 0 ? d.values[yaw_speed] : -d.values[yaw_speed], 15.0);
      }
      // Rates against the angles' change over the seven steps of 1/60 s.
      const double span7 = 7.0 / 60.0;
      const double yawRate =
          wrapDegrees(seen[7].values[yaw_position] - seen[0].values[yaw_position]) / span7;
      double meanYaw = 0;
      for (const GameData& g : seen) meanYaw += g.values[yaw_speed] / 8;
      EXPECT_NEAR(yawRate, meanYaw, 0.1 * std::fabs(meanYaw));
      EXPECT_NEAR(seen[7].gameTime - seen[0].gameTime, span7, 1e-9);
      EXPECT_NEAR(seen[7].gameTimeStep, 1000.0 / 60.0, 1e-6);

      // The centripetal acceleration, the speed times the turn rate of the
      // velocity's own direction (the car may slide: its heading turns at
      // another rate), pulls towards the inside: the lateral channel
      // (gravity removed) has the turn's sign and about its size.
      const auto course = [&](int i) {
        const auto p = span(ps[static_cast<std::size_t>(turn * 8 + i)]);
        return radToDeg(std::atan2(loadF32(p, gt7::kVelocity), -loadF32(p, gt7::kVelocity + 8)));
      };
      const GameData& last = seen[7];
      const double courseRate = wrapDegrees(course(7) - course(0)) / span7;
      const double centripetal = last.values[speed] * courseRate * kDegToRad;
      EXPECT_GT(centripetal * meanYaw, 0.0) << "the path bends the way the car turns";
      double meanLateral = 0;
      for (std::size_t i = 1; i < seen.size(); ++i)
        meanLateral += seen[i].values[lateral_accel] / 7;
      EXPECT_NEAR(meanLateral, centripetal, 0.25 * std::fabs(centripetal));
      for (const int axis : {0, 1, 2}) {
        const int g[3][3] = {{lateral_accel, lateral_gravi, lateral_accel_g},
                             {longitu_accel, longitu_gravi, longitu_accel_g},
                             {vertica_accel, vertica_gravi, vertica_accel_g}};
        EXPECT_NEAR(last.values[g[axis][0]] + last.values[g[axis][1]], last.values[g[axis][2]],
                    1e-9);
      }
      // Level road: gravity is almost all vertical.
      EXPECT_NEAR(last.values[vertica_gravi], kGravity, 0.05);
    }
  }
}

// Pitch and roll rates keep the sign of their angles' change over the two
// recordings' packets wherever the angle moved clearly.
TEST(GranTurismoDecoder, PitchAndRollRatesRunWithTheirAngles) {
  for (const Lap lap :
       {Lap{"demo_C_368_turns.bin", kGt7LengthC}, Lap{"replay_A_296_turns.bin", kGt7LengthA}}) {
    SCOPED_TRACE(lap.file);
    const auto ps = packets(lap.file, lap.length);
    int compared = 0, agreed = 0;
    for (int turn = 0; turn < 2; ++turn) {
      GranTurismoHistory h;
      std::vector<GameData> seen(8);
      for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(decodeGranTurismo(span(ps[static_cast<std::size_t>(turn * 8 + i)]), h,
                                      seen[static_cast<std::size_t>(i)]));
      for (std::size_t i = 0; i + 2 < seen.size(); ++i) {
        const GameData &a = seen[i], &mid = seen[i + 1], &b = seen[i + 2];
        for (const auto& [angle, rate] :
             {std::pair{pitch_position, pitch_speed}, std::pair{roll_position, roll_speed}}) {
          const double change = (b.values[angle] - a.values[angle]) * 30.0;  // deg/s over 2/60 s
          if (std::fabs(change) < 1.0 || std::fabs(mid.values[rate]) < 1.0) continue;
          ++compared;
          agreed += (change > 0) == (mid.values[rate] > 0);
        }
      }
    }
    EXPECT_GE(compared, 4) << "the fixture moves pitch and roll";
    EXPECT_GE(agreed, compared * 3 / 4);
  }
}

// The console's accelerations against the 'C' packets: the surge reading
// follows the change of speed, and heave (less 1 g) puts +1 g back into
// the vertical channel with gravity.
TEST(GranTurismoDecoder, ConsoleAccelerationsCarryGravity) {
  const auto ps = packets("demo_C_368_turns.bin", kGt7LengthC);
  GranTurismoHistory h;
  GameData d;
  double meanVertical = 0;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(decodeGranTurismo(span(ps[static_cast<std::size_t>(i)]), h, d));
    EXPECT_NEAR(d.values[vertica_accel_g],
                loadF32(span(ps[static_cast<std::size_t>(i)]), gt7::kSway + 4) + kGravity, 1e-6);
    EXPECT_NEAR(d.values[longitu_accel_g],
                loadF32(span(ps[static_cast<std::size_t>(i)]), gt7::kSway + 8), 1e-6);
    meanVertical += d.values[vertica_accel_g] / 8;
  }
  EXPECT_NEAR(meanVertical, kGravity, 3.0) << "about 1 g up on a level road";
  GameData first, last;
  GranTurismoHistory h1, h2;
  ASSERT_TRUE(decodeGranTurismo(span(ps[0]), h1, first));
  ASSERT_TRUE(decodeGranTurismo(span(ps[7]), h2, last));
  const double dvdt = (last.values[speed] - first.values[speed]) / (7.0 / 60.0);
  double surge = 0;
  for (int i = 0; i < 8; ++i) {
    GameData g;
    GranTurismoHistory hh;
    ASSERT_TRUE(decodeGranTurismo(span(ps[static_cast<std::size_t>(i)]), hh, g));
    surge += g.values[longitu_accel] / 8;
  }
  EXPECT_NEAR(surge, dvdt, 2.0 + 0.3 * std::fabs(dvdt));
}

void putF32(Bytes& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }

// Paused, loading, a wrong magic, a short or long packet, a non-finite
// motion field and an orientation that is no rotation: refused, and
// nothing in the record or the history changes. Bit 0 of the flags (clear
// while driving in the recordings) and bits 3 and 4 are no reason.
TEST(GranTurismoDecoder, BrokenOrPausedPacketsChangeNothing) {
  const Bytes good = packets("demo_C_368_turns.bin", kGt7LengthC).at(3);
  const float nan = std::nanf(""), inf = INFINITY;
  struct Case {
    const char* what;
    void (*edit)(Bytes&);
  };
  static float sNan, sInf;
  sNan = nan, sInf = inf;
  const Case cases[] = {
      {"paused", [](Bytes& b) { b[gt7::kFlags] |= 2; }},
      {"loading", [](Bytes& b) { b[gt7::kFlags] |= 4; }},
      {"wrong magic", [](Bytes& b) { b[0] ^= 0x01; }},
      {"short", [](Bytes& b) { b.resize(200); }},
      {"one byte short of 'C'", [](Bytes& b) { b.resize(kGt7LengthC - 1); }},
      {"longer than 'C'", [](Bytes& b) { b.resize(kGt7LengthC + 4); }},
      {"NaN velocity", [](Bytes& b) { putF32(b, gt7::kVelocity + 4, sNan); }},
      {"infinite rate", [](Bytes& b) { putF32(b, gt7::kAngularVelocity + 8, sInf); }},
      {"NaN quaternion w", [](Bytes& b) { putF32(b, gt7::kOrientation + 12, sNan); }},
      {"NaN speed", [](Bytes& b) { putF32(b, gt7::kSpeed, sNan); }},
      {"infinite heave", [](Bytes& b) { putF32(b, gt7::kSway + 4, sInf); }},
      {"zero quaternion",
       [](Bytes& b) {
         for (int i = 0; i < 4; ++i) putF32(b, gt7::kOrientation + 4 * i, 0.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    c.edit(b);
    GameData d;
    d.values[speed] = 1.25;
    d.gameTime = 7.5;
    GranTurismoHistory h;
    h.packetId = 42;
    EXPECT_FALSE(decodeGranTurismo(span(b), h, d));
    EXPECT_EQ(d.values[speed], 1.25);
    EXPECT_EQ(d.gameTime, 7.5);
    for (int k = 1; k < kValueSlots; ++k) {
      if (k == speed) continue;
      EXPECT_EQ(d.values[k], 0.0) << channelNames[k - 1];
    }
    EXPECT_FALSE(h.have);
    EXPECT_EQ(h.packetId, 42u);
  }
  for (const std::uint8_t harmless : {0x01, 0x08, 0x10, 0x19}) {
    Bytes b = good;
    b[gt7::kFlags] = harmless;
    GameData d;
    GranTurismoHistory h;
    EXPECT_TRUE(decodeGranTurismo(span(b), h, d)) << int{harmless};
  }
}

}  // namespace
}  // namespace vr::sources
