#include "sources/lfs_reader.h"

#include <cstring>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

bool LfsReader::read(base::GameData& d) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = nextDatagram();
  if (datagram.empty()) return false;
  // The first datagram may be short (classic OutSim without header) and is
  // then skipped; after it, only full-length datagrams keep the call going.
  do {
    if (datagram.size() >= kLfsLength) {
      std::memcpy(lastDatagram, datagram.data(), kLfsLength);
      if (!startsWithTag(datagram, "LFST")) ++malformedDatagrams;  // never decoded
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
