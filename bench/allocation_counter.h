#pragma once
// Every benchmark program counts its heap allocations: allocation_counter.cpp
// (linked into each of them by vr_add_bench) replaces the global operator
// new and delete. A benchmark reads the count before and after its timed
// loop; the tick's work must show 0.

namespace vr::bench {

long long allocationCount();

}  // namespace vr::bench
