#include "sources/gran_turismo_decoder.h"

#include <cmath>
#include <cstring>

#include "sources/decode_util.h"
#include "sources/gravity.h"
#include "sources/salsa20.h"

namespace vr::sources {

using namespace base;

namespace {

// The first 32 bytes of "Simulator Interface Packet GT7 ver 0.0".
constexpr char kKey[] = "Simulator Interface Packet GT7 ver 0.0";
static_assert(sizeof kKey > 32);

// The word XORed into the packet's IV for the nonce's first half.
std::uint32_t nonceMask(std::size_t length) {
  switch (length) {
    case kGt7LengthA: return 0xDEADBEAF;
    case kGt7LengthTilde: return 0x55FABB4F;
    default: return 0xDEADBEEF;  // 'B' and 'C'
  }
}

void storeLe(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The packet's key stream: nonce = LE(iv ^ mask), LE(iv); block counter 0.
void applyKeyStream(std::uint8_t* bytes, std::size_t length, std::uint32_t iv) {
  std::uint8_t nonce[8];
  storeLe(nonce, iv ^ nonceMask(length));
  storeLe(nonce + 4, iv);
  salsa20Xor(reinterpret_cast<const std::uint8_t*>(kKey), nonce, 0, bytes, length);
}

struct Quaternion {
  double x, y, z, w;
};

// v rotated by the unit quaternion q (the car's frame into the world's).
void rotate(const Quaternion& q, const double v[3], double out[3]) {
  const double tx = 2 * (q.y * v[2] - q.z * v[1]);
  const double ty = 2 * (q.z * v[0] - q.x * v[2]);
  const double tz = 2 * (q.x * v[1] - q.y * v[0]);
  out[0] = v[0] + q.w * tx + (q.y * tz - q.z * ty);
  out[1] = v[1] + q.w * ty + (q.z * tx - q.x * tz);
  out[2] = v[2] + q.w * tz + (q.x * ty - q.y * tx);
}

// A world vector in the car's frame.
void toBody(const Quaternion& q, const double world[3], double body[3]) {
  rotate({-q.x, -q.y, -q.z, q.w}, world, body);
}

bool finite(std::span<const std::uint8_t> p, std::size_t at, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(f32(p, at + 4 * i))) return false;
  return true;
}

}  // namespace

char granTurismoFormat(std::size_t length) {
  switch (length) {
    case kGt7LengthA: return 'A';
    case kGt7LengthB: return 'B';
    case kGt7LengthTilde: return '~';
    case kGt7LengthC: return 'C';
    default: return 0;
  }
}

bool decryptGranTurismo(std::span<const std::uint8_t> datagram, std::uint8_t* out) {
  if (granTurismoFormat(datagram.size()) == 0) return false;
  std::memcpy(out, datagram.data(), datagram.size());
  applyKeyStream(out, datagram.size(), loadU32(datagram, gt7::kIv));
  return loadU32({out, datagram.size()}, gt7::kMagic) == kGt7Magic;
}

bool encryptGranTurismo(std::span<std::uint8_t> packet, std::uint32_t iv) {
  if (granTurismoFormat(packet.size()) == 0) return false;
  applyKeyStream(packet.data(), packet.size(), iv);
  storeLe(packet.data() + gt7::kIv, iv);
  return true;
}

bool granTurismoDatagram(std::span<const std::uint8_t> datagram) {
  std::uint8_t packet[kGt7MaxLength];
  return decryptGranTurismo(datagram, packet);
}

bool decodeGranTurismo(std::span<const std::uint8_t> p, GranTurismoHistory& h, GameData& d) {
  const char format = granTurismoFormat(p.size());
  if (format == 0 || loadU32(p, gt7::kMagic) != kGt7Magic) return false;
  const std::uint16_t flags = static_cast<std::uint16_t>(p[gt7::kFlags] | p[gt7::kFlags + 1] << 8);
  if (flags & (gt7::kPaused | gt7::kLoading)) return false;
  const bool felt = format != 'A';
  if (!finite(p, gt7::kVelocity, 10) || !finite(p, gt7::kSpeed, 1) || !finite(p, gt7::kRpm, 1) ||
      (felt && !finite(p, gt7::kSway, 3)))
    return false;
  Quaternion q{f32(p, gt7::kOrientation), f32(p, gt7::kOrientation + 4),
               f32(p, gt7::kOrientation + 8), f32(p, gt7::kOrientation + 12)};
  const double norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(norm > 0.5 && norm < 2.0)) return false;  // no rotation: a broken packet
  q = {q.x / norm, q.y / norm, q.z / norm, q.w / norm};

  double* v = d.values;
  // The car's axes in the world: forward (-z), right (+x), up (+y).
  double forward[3], right[3], up[3];
  const double unitF[3] = {0, 0, -1}, unitR[3] = {1, 0, 0}, unitU[3] = {0, 1, 0};
  rotate(q, unitF, forward);
  rotate(q, unitR, right);
  rotate(q, unitU, up);
  // Heading clockwise seen from above: facing -z is 0, facing +x is 90.
  v[yaw_position] = radToDeg(std::atan2(forward[0], -forward[2]));
  v[pitch_position] = radToDeg(std::asin(std::fmax(-1.0, std::fmin(1.0, forward[1]))));
  v[roll_position] = radToDeg(std::atan2(-right[1], up[1]));

  // A positive turn about +y carries -z towards -x (a left turn), about +x
  // lifts the nose, about +z (rearwards) lifts the right side.
  const std::size_t w = gt7::kAngularVelocity;
  v[pitch_speed] = radToDeg(f32(p, w));
  v[yaw_speed] = -radToDeg(f32(p, w + 4));
  v[roll_speed] = -radToDeg(f32(p, w + 8));

  const double world[3] = {f32(p, gt7::kVelocity), f32(p, gt7::kVelocity + 4),
                           f32(p, gt7::kVelocity + 8)};
  double body[3];
  toBody(q, world, body);
  v[lateral_speed] = body[0];
  v[vertica_speed] = body[1];
  v[longitu_speed] = -body[2];
  v[speed] = f32(p, gt7::kSpeed);
  v[rpm] = f32(p, gt7::kRpm);

  const std::uint32_t id = loadU32(p, gt7::kPacketId);
  if (felt) {
    computeGravity(d);
    v[lateral_accel_g] = lateralWithGravityFromFelt(d, f32(p, gt7::kSway));
    v[vertica_accel_g] = f32(p, gt7::kSway + 4) + kGravity;
    v[longitu_accel_g] = f32(p, gt7::kSway + 8);
    removeGravity(d);
  } else {
    // Up to six frames back (a dropped datagram or two): the change over
    // that time; further back, or the first packet, holds the last.
    const std::uint32_t frames = id - h.packetId;
    if (h.have && frames >= 1 && frames <= 6) {
      const double dt = frames * gt7::kFrameSeconds;
      const double change[3] = {(world[0] - h.velocity[0]) / dt, (world[1] - h.velocity[1]) / dt,
                                (world[2] - h.velocity[2]) / dt};
      double a[3];
      toBody(q, change, a);
      v[lateral_accel] = a[0];
      v[vertica_accel] = a[1];
      v[longitu_accel] = -a[2];
    }
    addGravity(d);
  }
  for (int i = 0; i < 3; ++i) h.velocity[i] = world[i];
  h.packetId = id;
  h.have = true;

  const double clock = id * gt7::kFrameSeconds;
  d.gameTimeStep = (clock - d.gameTime) * 1000.0;
  d.gameTime = clock;
  return true;
}

}  // namespace vr::sources
