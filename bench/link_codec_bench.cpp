// Cost of the link's frame codec: CRC-16/ARC throughput, parseFrames on a
// realistic reply stream and on line noise, and the per-tick work of the
// interface loop on the 36-byte controller frame (seal + sendFrame into the
// port's byte sink). Global operator new is counted so each benchmark
// reports the allocations made inside its timed loop ("allocs").
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "link/chunking.h"
#include "link/crc16.h"
#include "link/frame_codec.h"
#include "link/message_queues.h"
#include "bench/allocation_counter.h"

namespace {

using vr::link::ChunkAssembler;
using vr::link::Message;
using vr::link::MessageQueue;
using Bytes = std::vector<std::uint8_t>;

void appendSealed(Bytes& stream, Bytes body) {
  body.push_back(0);
  body.push_back(0);
  vr::link::sealMessage(body);
  stream.insert(stream.end(), body.begin(), body.end());
}

// What a controller sends over a few seconds: a sealed 38-byte status frame
// per pass, now and then a short reply, a long FE FE message, a stray byte.
Bytes replyStream() {
  Bytes stream;
  for (int pass = 0; pass < 2000; ++pass) {
    Bytes status(36);
    status[0] = status[1] = 0xF8;
    for (int i = 2; i < 36; ++i) status[i] = static_cast<std::uint8_t>(pass * 31 + i);
    appendSealed(stream, status);
    if (pass % 50 == 0) appendSealed(stream, {0xF9, 0xF9, 0x02, 0x00, 0x1C, 0x03});
    if (pass % 100 == 0) {
      Bytes longer{0xFE, 0xFE, 40, 0};
      longer.resize(44, 0x42);
      appendSealed(stream, longer);
    }
    if (pass % 250 == 0) stream.push_back(0x00);
  }
  return stream;
}

// The stream fed as the interface loop sees it: up to 64 bytes per pass,
// the queue emptied as the host would.
void parseStream(benchmark::State& state, const Bytes& stream) {
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  Bytes buffer;
  buffer.reserve(4096);
  Message out;
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < stream.size(); pos += 64) {
      const std::size_t n = std::min<std::size_t>(64, stream.size() - pos);
      buffer.insert(buffer.end(), stream.begin() + pos, stream.begin() + pos + n);
      benchmark::DoNotOptimize(vr::link::parseFrames(buffer, queue, assembler));
      while (queue.takeFront(out)) {
      }
    }
    buffer.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["allocs_per_pass"] =
      benchmark::Counter(static_cast<double>(vr::bench::allocationCount() - before) /
                         static_cast<double>(state.iterations() * ((stream.size() + 63) / 64)));
}

void BM_Crc16Arc(benchmark::State& state) {
  Bytes data(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
  for (auto _ : state) benchmark::DoNotOptimize(vr::link::crc16Arc(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc16Arc)->Arg(34)->Arg(512)->Arg(65536);

void BM_ParseReplyStream(benchmark::State& state) { parseStream(state, replyStream()); }
BENCHMARK(BM_ParseReplyStream);

// Bytes that never start a frame: each is looked at once and dropped.
void BM_ParseLineNoise(benchmark::State& state) {
  Bytes noise(128 * 1024);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7 % 0xF0);
  parseStream(state, noise);
}
BENCHMARK(BM_ParseLineNoise);

// The interface loop's work on the controller frame each pass: copy it out
// of the queue into a reused message, seal, send through the byte sink.
void BM_SealAndSendControllerFrame(benchmark::State& state) {
  MessageQueue queue;
  Message frame(36, 0);
  frame[0] = frame[1] = 0xFC;
  frame[34] = 0x0A;
  frame[35] = 0x0D;
  queue.push(Message(frame));
  std::uint8_t port[64];
  std::size_t written = 0;
  vr::link::FrameSender sender{[&](std::span<const std::uint8_t> b) {
    std::memcpy(port, b.data(), b.size());
    written += b.size();
  }};
  Message out;
  queue.copyFront(out);  // grows `out` once, as the loop's reused message does
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    queue.copyFront(out);
    vr::link::sealMessage(out);
    vr::link::sendFrame(sender, out);
    benchmark::DoNotOptimize(port);
  }
  state.counters["allocs"] = static_cast<double>(vr::bench::allocationCount() - before);
  benchmark::DoNotOptimize(written);
}
BENCHMARK(BM_SealAndSendControllerFrame);

// A 1,200-byte message cut into three chunks.
void BM_SendChunked1200(benchmark::State& state) {
  Message message(1206, 0x33);
  message[0] = message[1] = 0xFA;
  vr::link::sealMessage(message);
  std::size_t written = 0;
  vr::link::FrameSender sender{[&](std::span<const std::uint8_t> b) { written += b.size(); }};
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) vr::link::sendFrame(sender, message);
  state.counters["allocs"] = static_cast<double>(vr::bench::allocationCount() - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 1200));
  benchmark::DoNotOptimize(written);
}
BENCHMARK(BM_SendChunked1200);

}  // namespace

BENCHMARK_MAIN();
