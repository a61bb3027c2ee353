#pragma once
// The supported games, one row each: the id getGameID reports, the display
// name, the executable names detection looks for, the port or block names
// the reader uses, and how to make the reader. GameSourceSet builds one
// reader per row and walks the rows in table order, which is the probe and
// preference order. A new game is one reader file (listed in
// sources/CMakeLists.txt), one id below and one row in game_table.cpp; a
// row appended at the end leaves the probe order, pauses and ids of the
// games before it as they are.
#include <cstdint>
#include <memory>

namespace vr::sources {

class GameReader;

// The number getGameID reports and the index of the connected flags. The
// values are fixed: hosts store them.
enum GameId : int {
  kNoGame = -1,
  kXPlane = 0,
  kDcs = 1,
  kMsfs2020 = 2,
  kAssettoCorsa = 3,
  kRaceRoom = 4,
  kDirtRally2 = 5,
  kCondor2 = 6,
  kF1 = 7,
  kNoLimits2 = 8,
  kPCars2 = 9,
  kIRacing = 10,
  kWrc = 11,
  kBeamNg = 12,
  kLfs = 13,
  kRFactor2 = 14,
  kMsfs2024 = 15,
  kAssettoCorsaEvo = 16,
  kTruckSim = 17,
  kForza = 18,
  kGt7 = 19,
  kLmu = 20,
  kIl2 = 21,
  kRbr = 22,
  kGameIdEnd,  // one past the largest id; new ids go above this line
};

// Everything indexed by id (the connected flags, the readers) has a place
// for every number below kGameIdEnd; a number without a row (an id given
// to a game not yet in the table) is never detected and names no game.
inline constexpr int kGameIdSlots = kGameIdEnd;
// The number of rows.
inline constexpr int kGameCount = 23;
inline constexpr int kGameNameCapacity = 21;  // "PCAR2/Automobilista2" and NUL

// Up to six names, unused places null; iterates over the names given.
struct NameList {
  const char* names[6] = {};
  const char* const* begin() const { return names; }
  const char* const* end() const {
    const char* const* p = names;
    while (p != names + 6 && *p) ++p;
    return p;
  }
  const char* operator[](int i) const { return names[i]; }
};

struct GameInfo;
using ReaderFactory = std::unique_ptr<GameReader> (*)(const GameInfo&);

struct GameInfo {
  GameId id;
  const char* name;      // display name, at most kGameNameCapacity - 1 chars
  NameList executables;  // any of them running (exact letter case) counts
  int port;              // the UDP or TCP port the game talks on, 0 for none
  NameList blocks;       // shared-memory blocks and events, in the reader's order
  ReaderFactory makeReader;
};

// Every row, in probe order (kGameCount of them, ids below kGameIdSlots).
const GameInfo* gameTable();
// The row of an id; null for any other number.
const GameInfo* findGame(int gameId);
// The row of a listed id (readers' default rows).
const GameInfo& gameInfo(GameId id);
// Display name of a game, "No Game online" for any other number.
const char* displayName(int gameId);

// Whether any of the names is a running process (checked in list order,
// stopping at the first found).
bool anyRunning(const NameList& executables);

}  // namespace vr::sources
