#pragma once
// --record: every engine tick as one CSV row, from the two snapshot
// histories (one calculation and one acceleration record per tick, each
// history capped at 150 records, 300 ms).
//
// Columns: tick,game_id, then the input channels under the names
// getGameDataNames gives them (value slots 1-41, the named ones), then the
// 23 cue outputs cue0..cue22 (0-5 sway surge heave yaw roll pitch, 10 belt,
// 21 wind; see the README). A header row first, then a units row: "unit"
// in the tick column, nothing under game_id, each channel's unit as the
// game of the first row delivers it (getGameDataUnits), "rig units" under
// the cues; then the ticks. tick counts rows from 0.
//
// drain() is called by one host thread at least every 100 ms (the host's
// main loop calls it every 50 ms); it never blocks on the engine beyond
// the two getters. The two histories are drained one after the other, so a
// tick may land in the second but not yet the first: records wait in a
// queue until both halves of a tick are in.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace vr::host {

struct Library;

constexpr int kCueCount = 23;
constexpr int kSlotCount = 43;
constexpr int kHistoryCap = 150;

// Names of the cue columns: "cue0".."cue22"; what each drives, for a legend.
std::string cueColumn(int index);
const char* cueMeaning(int index);  // "sway", ..., "" when none

class Recorder {
 public:
  explicit Recorder(const Library& lib) : lib_(lib) {}
  ~Recorder() { close(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file and writes the header row.
  bool open(const std::string& path, std::string& error);
  // Takes what both histories hold and writes every complete tick.
  void drain();
  // Drains a last time, flushes and closes. True when every write succeeded.
  bool close();

  long rows() const { return rows_; }
  // Drains that found a history full: ticks older than its 150 records may
  // be lost (the host polled too late).
  long overflows() const { return overflows_; }
  const std::vector<std::string>& columns() const { return columns_; }

 private:
  void writeRow(const double* cue, const double* slots, int gameId);
  void writeUnits();

  const Library& lib_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool unitsWritten_ = false;
  std::vector<std::string> columns_;
  std::vector<int> slots_;  // value slot of each input column
  std::deque<std::vector<double>> calc_, accel_;
  int lastGameId_ = -1;
  long rows_ = 0;
  long overflows_ = 0;
  std::string line_;
};

}  // namespace vr::host
