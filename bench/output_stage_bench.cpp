// Cost of the tick's output stage: building the 36-byte controller frame,
// writing the rig pose into its mapped block, and the engine's whole step
// (frame, queued copy, pose, wind byte) with a link thread flagged as
// running and motion cancel on. Global operator new is counted so each
// benchmark reports the allocations made inside its timed loop ("allocs").
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "cueing/rig_pose.h"
#include "engine/motion_engine.h"
#include "link/controller_frame.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "bench/allocation_counter.h"

namespace {

void reportAllocs(benchmark::State& state, long long before) {
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(vr::bench::allocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}

void BM_BuildControllerFrame(benchmark::State& state) {
  double cues[23];
  for (int i = 0; i < 23; ++i) cues[i] = 0.01 * i - 0.1;
  cues[10] = 40.5;
  cues[21] = 73.2;
  vr::link::RigAxisLimit limits[6];
  for (auto& l : limits) l = {-0.05, 0.05};
  std::uint8_t frame[36];
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    vr::link::buildControllerFrame(cues, limits, frame);
    benchmark::DoNotOptimize(frame);
    cues[0] += 1e-9;
  }
  reportAllocs(state, before);
}
BENCHMARK(BM_BuildControllerFrame);

void BM_WriteRigPose(benchmark::State& state) {
  vr::cueing::RigPose pose;
  pose.rigPoseName = "Local\\vr_bench_rig_pose";
  std::atomic<bool> active{false};
  vr::cueing::activateMotionCancel(pose, active, true);
  double cues[23] = {0.1, -0.2, 0.3, -0.4, 0.5, -0.6};
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    vr::cueing::writeRigPose(pose, active, cues);
    cues[0] += 1e-9;
  }
  reportAllocs(state, before);
  vr::cueing::activateMotionCancel(pose, active, false);
}
BENCHMARK(BM_WriteRigPose);

// The whole step as the tick runs it; the queue is emptied as the
// interface loop would, so every frame is really queued.
void BM_EngineOutputStage(benchmark::State& state) {
  vr::engine::MotionEngine e;
  e.rigPose.rigPoseName = "Local\\vr_bench_output_stage";
  vr::cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, true);
  vr::cueing::setRigDofLimit(e.rigLimits, 0, -0.1, 0.1);
  for (int i = 0; i < 23; ++i) e.gameSources.data.cueOutput[i] = 0.01 * i;
  vr::link::processLinkState().interfaceThreadRunning = true;
  vr::link::Message out;
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    e.sendControllerFrame();
    vr::link::processLinkState().controllerTxQueue.takeFront(out);
    vr::link::processLinkState().networkTxQueue.takeFront(out);
  }
  reportAllocs(state, before);
  vr::link::processLinkState().interfaceThreadRunning = false;
  vr::cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, false);
}
BENCHMARK(BM_EngineOutputStage);

}  // namespace

BENCHMARK_MAIN();
