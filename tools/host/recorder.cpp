#include "tools/host/recorder.h"

#include <charconv>

#include "tools/host/library.h"

namespace vr::host {

std::string cueColumn(int index) { return "cue" + std::to_string(index); }

const char* cueMeaning(int index) {
  static const char* const m[kCueCount] = {"sway",
                                           "surge",
                                           "heave",
                                           "yaw",
                                           "roll",
                                           "pitch",
                                           "lateral tilt",
                                           "longitudinal tilt",
                                           "roll attitude",
                                           "pitch attitude",
                                           "belt",
                                           "belt surge",
                                           "belt heave",
                                           "belt roll",
                                           "belt pitch",
                                           "effect sway",
                                           "effect surge",
                                           "effect heave",
                                           "effect yaw",
                                           "effect roll",
                                           "effect pitch",
                                           "wind",
                                           ""};
  return index >= 0 && index < kCueCount ? m[index] : "";
}

bool Recorder::open(const std::string& path, std::string& error) {
  close();
  const char* const* names = nullptr;
  int count = 0;
  lib_.getGameDataNames(&names, &count);
  columns_ = {"tick", "game_id"};
  slots_.clear();
  // Slot k's name is entry k - 1; slot 42 (the belt sum) has none and
  // shows in cue10.
  for (int k = 1; names && k < kSlotCount && k - 1 < count; ++k) {
    if (!names[k - 1] || !names[k - 1][0]) continue;
    columns_.push_back(names[k - 1]);
    slots_.push_back(k);
  }
  for (int c = 0; c < kCueCount; ++c) columns_.push_back(cueColumn(c));
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot create " + path;
    return false;
  }
  std::string header;
  for (std::size_t i = 0; i < columns_.size(); ++i) header += (i ? "," : "") + columns_[i];
  header += "\n";
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  unitsWritten_ = false;
  rows_ = overflows_ = 0;
  calc_.clear();
  accel_.clear();
  return true;
}

namespace {
template <class Getter>
bool take(const Library& lib, Getter get, int width, std::deque<std::vector<double>>& into) {
  int n = 0;
  double* records = get(&n);
  if (!records) return false;
  for (int r = 0; r < n; ++r) into.emplace_back(records + r * width, records + (r + 1) * width);
  lib.FreeCalculationSnapshots(records);
  return n >= kHistoryCap;
}
}  // namespace

void Recorder::drain() {
  if (!file_) return;
  // Calculation first: the engine appends it first in a tick, so the
  // acceleration history never lags behind it.
  bool full = take(lib_, lib_.GetCalculationSnapshots, kCueCount, calc_);
  full = take(lib_, lib_.GetAccelerationSnapshots, kSlotCount, accel_) || full;
  if (full) ++overflows_;
  // Records exist only for ticks with a game connected; when it has been
  // dropped by now, its rows still belong to it.
  int id = lib_.getGameID();
  if (id < 0) id = lastGameId_;
  lastGameId_ = id;
  if (!unitsWritten_ && !calc_.empty() && !accel_.empty()) writeUnits();
  while (!calc_.empty() && !accel_.empty()) {
    writeRow(calc_.front().data(), accel_.front().data(), id);
    calc_.pop_front();
    accel_.pop_front();
  }
}

// Once, before the first row: the units of the game connected now, which
// is the game of that row (a record exists only while one is connected).
void Recorder::writeUnits() {
  unitsWritten_ = true;
  const char* const* units = nullptr;
  int count = 0;
  if (lib_.getGameDataUnits) lib_.getGameDataUnits(&units, &count);
  line_ = "unit,";
  for (int k : slots_) {
    line_ += ',';
    if (units && k - 1 < count && units[k - 1]) line_ += units[k - 1];
  }
  for (int c = 0; c < kCueCount; ++c) line_ += ",rig units";
  line_ += '\n';
  if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) failed_ = true;
}

void Recorder::writeRow(const double* cue, const double* slots, int gameId) {
  line_.clear();
  char b[32];
  auto put = [&](double v) {
    // Shortest text that reads back as the same float: the precision the
    // rig and a replay work in.
    const auto r = std::to_chars(b, b + sizeof b, static_cast<float>(v));
    line_ += ',';
    line_.append(b, r.ptr);
  };
  line_ += std::to_string(rows_);
  line_ += ',';
  line_ += std::to_string(gameId);
  for (int k : slots_) put(slots[k]);
  for (int c = 0; c < kCueCount; ++c) put(cue[c]);
  line_ += '\n';
  if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) failed_ = true;
  ++rows_;
}

bool Recorder::close() {
  if (!file_) return !failed_;
  drain();
  // A record whose other half never came (the loop stopped between the
  // two appends) has no row.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace vr::host
