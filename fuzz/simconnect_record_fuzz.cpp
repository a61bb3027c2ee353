// Any dispatch record, with the size the dispatch call would report being
// exactly the input's: never a read past it, only an object data record of
// request 0 holding all 17 values writes the record, and groundState stays
// 0 or 1.
#include <cstddef>
#include <cstdint>

#include "fuzz/flight_decoder_checks.h"
#include "sources/simconnect_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  std::int32_t ground = 0;
  const auto action = sources::decodeSimConnectRecord({data, size}, d, ground);
  if (action != sources::SimRecordAction::data)
    fuzzing::checkUnchanged(before, d);
  else
    fuzzing::check(size >= sources::kSimDataRecordSize);
  fuzzing::check(ground == 0 || ground == 1);
  return 0;
}
