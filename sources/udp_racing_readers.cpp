#include "sources/udp_racing_readers.h"

#include <cstring>

#include "sources/gravity.h"

namespace vr::sources {

namespace {

// The next waiting datagram of two bytes or more, as a span over the
// receiver's buffer; empty when none is waiting (or it is a lone byte).
std::span<const std::uint8_t> next(UdpReceiver& r) {
  const int n = r.receive();
  if (n <= 1) return {};
  return {r.buffer, static_cast<std::size_t>(n)};
}

}  // namespace

bool DirtRally2Reader::read(base::GameData& d) {
  data = &d;
  const auto datagram = next(receiver);
  if (datagram.empty()) return false;
  updateTimeFrame(stopwatch, d);
  decodeDirtRally2(datagram, d);
  return true;
}

bool F1Reader::read(base::GameData& d) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = next(receiver);
  if (datagram.empty()) return false;
  do {
    applyF1(datagram, d);
    datagram = next(receiver);
  } while (!datagram.empty());
  addGravity(d);
  return true;
}

bool WrcReader::read(base::GameData& d) {
  data = &d;
  const auto datagram = next(receiver);
  if (datagram.empty()) return false;
  // A datagram too short for its fields is consumed and ignored; it is no
  // update, so the time frame stays as it was.
  if (datagram.size() < kWrcMinLength) return false;
  updateTimeFrame(stopwatch, d);
  return decodeWrc(datagram, d, previous);
}

bool BeamNgReader::read(base::GameData& d) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = next(receiver);
  if (datagram.empty()) return false;
  do {
    applyBeamNg(datagram, d);
    datagram = next(receiver);
  } while (!datagram.empty());
  addGravity(d);
  return true;
}

bool LfsReader::read(base::GameData& d) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = next(receiver);
  if (datagram.empty()) return false;
  // The first datagram may be short (classic OutSim without header) and is
  // then skipped; after it, only full-length datagrams keep the call going.
  do {
    if (datagram.size() >= kLfsLength) {
      std::memcpy(lastDatagram, datagram.data(), kLfsLength);
      applyLfs({lastDatagram, kLfsLength}, d);
    }
    const int n = receiver.receive();
    if (n < static_cast<int>(kLfsLength)) break;
    datagram = {receiver.buffer, static_cast<std::size_t>(n)};
  } while (true);
  addGravity(d);
  return true;
}

}  // namespace vr::sources
