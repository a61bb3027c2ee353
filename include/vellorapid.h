/*
 * Vellorapid motion engine: the library's whole surface toward a host.
 *
 * Load the library by name (LoadLibraryA("vellorapid.dll") on Windows,
 * dlopen("libvellorapid.so") on Linux) and resolve these names with
 * GetProcAddress / dlsym, or include this header and link the import library
 * vellorapid.lib / -lvellorapid (pkg-config vellorapid, or CMake's
 * find_package(Vellorapid) and the target Vellorapid::vellorapid).
 *
 * Rules for every plain function below:
 * - The platform's standard 64-bit calling convention, undecorated names.
 * - Any thread may call any export at any time, in any order, unless its
 *   description says otherwise. No export throws, and none blocks for long
 *   unless its description says so.
 * - "int" results that answer yes or no are 1 or 0. Texts are NUL-terminated
 *   8-bit strings (ASCII) unless declared vr_wchar (UTF-16).
 * - A pointer the library hands out addresses its own memory, valid until
 *   the library is unloaded, unless the description gives another lifetime
 *   (the snapshot arrays, getFilterError's text). Never free it unless told
 *   to.
 * - Out-pointers must be valid unless "NULL accepted" is said.
 * - Exports marked [engine] build the engine on their first call (a few
 *   milliseconds; nothing runs until startGamesource_Thread). The link and
 *   network exports work on the process-wide controller link and never build
 *   the engine.
 *
 * Units: the channels' own (see "Engine core" below and getGameDataUnits),
 * times in milliseconds; a cue or rig axis is in the rig's own units (the
 * rig limits say which: mm and degrees on the reference six-axis rig).
 * Axes of the cue arrays (0-22): 0-5 sway, surge, heave, yaw, roll, pitch;
 * 6-7 lateral and longitudinal force as tilt; 8-9 roll and pitch attitude;
 * 10 belt tensioner; 11-14 the belt mix's components; 15-20 effect layers;
 * 21 wind; 22 spare. Profiles: 0 AIR, 1 GROUND.
 *
 * The WindSerial class at the end is C++ only and ABI-compatible only with
 * hosts built by the same compiler as the library (mingw-w64 g++ for the
 * shipped DLL). Hosts built with other compilers use initWindSerial.
 */
#ifndef VELLORAPID_H
#define VELLORAPID_H

/* The version of this header; getVellorapidVersion() gives the loaded
 * library's. The build takes the project's version from these lines. */
#define VELLORAPID_VERSION_MAJOR 0
#define VELLORAPID_VERSION_MINOR 1
#define VELLORAPID_VERSION_PATCH 0
#define VELLORAPID_VERSION "0.1.0"

/* The levels a log callback is given (setLogCallback). */
#define VELLORAPID_LOG_INFO 0  /* what the library prints on standard output */
#define VELLORAPID_LOG_ERROR 1 /* what it prints on standard error */

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#include <uchar.h>
#endif

#if defined(_WIN32)
#define VR_API __declspec(dllimport)
typedef wchar_t vr_wchar; /* UTF-16 */
#else
#define VR_API __attribute__((visibility("default")))
typedef char16_t vr_wchar; /* UTF-16 */
#endif

#ifdef VR_BUILDING_LIBRARY
#undef VR_API
#if defined(_WIN32)
#define VR_API /* exported through vellorapid.def */
#else
#define VR_API __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== The library itself */

/* The loaded library's version, "MAJOR.MINOR.PATCH" (e.g. "0.1.0"), in
 * static storage: never freed, valid while the library is loaded. Compare
 * it with VELLORAPID_VERSION to see which header a host was built with. */
VR_API const char* getVellorapidVersion(void);

/* Where the library's console texts go. Without a callback the library
 * prints them (the port scan's progress, a probe's socket error, a mapped
 * block) on the process's standard output, and socket and log failures on
 * standard error. With one set, every such text goes to the callback
 * instead, unchanged, and nothing is printed: one call per text, with its
 * level (VELLORAPID_LOG_INFO for standard output, VELLORAPID_LOG_ERROR for
 * standard error) and the text as the library would print it, NUL-
 * terminated and ending in a line feed where the printed text did (the
 * port scan prints its progress in pieces: "opened..", "..id correct. \n").
 * `line` is valid only during the call; copy it to keep it.
 * The callback is called from the library's own threads (the game-source
 * loop, the controller link, the network threads) and from host threads
 * inside exports; calls never overlap. It must return quickly (the game-
 * source loop waits for it) and must not call exports other than
 * setLogCallback and setConsoleOutput. Pass NULL to print again. Once
 * setLogCallback has returned the previous callback is never called again,
 * so a host may unload the code it points into.
 * A probe that retries on every detection pass says each distinct failure
 * once per detection episode (from the loop's start or a lost game until a
 * game is found), not on every pass. */
VR_API void setLogCallback(void (*callback)(int level, const char* line));

/* With no log callback set: 1 (the default) prints the library's console
 * texts, 0 drops them. Takes effect for the next text. */
VR_API void setConsoleOutput(int on);

/* The diagnostic log (a file, not the console) is appended to
 * <Documents>\vellorapid\errorlog.txt; see the README. */

/* ==== Engine core */

/* The channels (getGameData, names by getGameDataNames, units by
 * getGameDataUnits) are in the vehicle's frame: lateral + right,
 * longitudinal + forward, vertical + up; yaw + a right turn, roll + the
 * right side down, pitch + the nose up. Body speeds m/s; the accelerations
 * m/s^2, *_accel without gravity, *_accel_g with it (vertical about +9.81
 * standing level; not in g), *_gravi the gravity component; angles deg,
 * rates deg/s, angular accelerations deg/s^2; speed m/s. A game that
 * departs (iRacing's rates in rad/s, X-Plane's speed in mph) says so in
 * getGameDataUnits; the README's "Channels: units and signs" has the
 * table. */

/* [engine] Starts the game-source loop on a thread of its own unless it
 * runs: it finds the running game, reads it every 2 ms, computes the cues
 * and drives the outputs. Returns at once. A thread the system refuses to
 * create is logged; the loop then does not run. */
VR_API void startGamesource_Thread(void);
/* [engine] Stops the game-source loop and waits for its thread to end (at
 * most one tick or one detection step, about 0.5 s while a NoLimits 2
 * probe waits). Returns at once when it does not run. Call it before
 * unloading the library; the output fade starts again on the next start. */
VR_API void stopGamesource_Thread(void);
/* [engine] Pacing of the running loop: non-zero waits precisely for each
 * 2 ms tick (the default; every start of the loop sets it again), 0 paces
 * with plain sleeps (less CPU, ticks of 2 ms or more). Only meaningful
 * while the loop runs: a value set before startGamesource_Thread is
 * replaced by the start. */
VR_API void setTimerPrecision(int precision);
/* [engine] 1: the motion system is ready, the engine reads the connected
 * game and computes cues; 0 (the start value): it reads nothing and the
 * rig holds. Every change starts the output fade, so the rig glides to the
 * new cues. Other values are ignored. */
VR_API void setMotionsystemready(int ready);
/* [engine] The number of entries of the channel name table: 44 (41 names
 * and three empty texts). */
VR_API int getGameDataCount(void);
/* [engine] Writes the address of the 43 live value slots into *data and 43
 * into *count. Slot 0 is unused, slots 1-41 hold the channels named by
 * getGameDataNames (entry k-1 names slot k), slot 42 the belt mix's sum.
 * The game-source thread rewrites them every tick without a lock: read
 * them as plain doubles, copy what you keep. Valid while the library is
 * loaded; all zero until a game is read. */
VR_API void getGameData(double** data, int* count);
/* [engine] Writes the address of the channel name table into *names and 43
 * into *count; the name of value slot k is (*names)[k-1] ("lateral_speed",
 * ...), entries past 40 are "". Static texts, never freed. */
VR_API void getGameDataNames(const char* const** names, int* count);
/* [engine] Writes the address of the unit table into *units and 43 into
 * *count: the unit of value slot k is (*units)[k-1] ("m/s^2", "deg/s",
 * ...; "" for none) as the connected game delivers it, the common
 * convention's while none is connected. The README's "Channels: units and
 * signs" says what positive means. Static texts, never freed; the table a
 * connection picks stays valid while the library is loaded. */
VR_API void getGameDataUnits(const char* const** units, int* count);
/* [engine] Copies the last controller frame built (36 bytes) into frame36:
 * bytes 0-1 FC FC; 2-25 six little-endian floats, the rig axes sway to
 * pitch within the rig limits; 26-29 and 30-33 the belt and wind outputs
 * as big-endian unsigned whole numbers; 34-35 0A 0D (the check value goes
 * only into the copy sent). 36 zero bytes before the first frame. NULL
 * accepted (nothing is copied). */
VR_API void getOutputData(unsigned char* frame36);
/* [engine] Milliseconds between the connected game's last two telemetry
 * updates (the game's own rate: about 16.7 for a 60 Hz game); 0 before
 * the first. */
VR_API double getGameTimeFrame(void);
/* [engine] Length of the last game-source tick in milliseconds: about 2
 * while a game is read, 0 before the loop has run. */
VR_API double getMotionDataTimeFrame(void);

/* ==== Telemetry sources */

/* [engine] The connected game's id (the README's game table; an id may be
 * reserved and never reported), -1 when none is connected. The value may be one detection step old.
 */
VR_API int getGameID(void);
/* [engine] Writes the connected game's display name, NUL-terminated, into
 * buffer21, which must hold at least 21 bytes; "No Game online" while none
 * is connected. NULL accepted (nothing is written). */
VR_API void getGameName(char* buffer21);
/* [engine] The UDP port Forza's Data Out is set to in the game (5300 unless
 * set), 1-65535: 1 when taken (used from the next detection), 0 for a port
 * outside 1..65535, which leaves the port as it was. */
VR_API int setForzaPort(int port);
/* The IPv4 address of the PlayStation running Gran Turismo 7, in dotted
 * form ("192.168.1.40"): 1 when taken (used from the next detection), 0
 * for anything else (null, a name, 0.0.0.0, 255.255.255.255), which leaves
 * the address as it was. Until one is set GT7 is never probed; then the
 * engine sends the console its heartbeat and reads what it streams back to
 * UDP port 33740, from that address only. ipv4 is read during the call
 * only. */
VR_API int setGranTurismoAddress(const char* ipv4);

/* ==== Motion cueing */

/* [engine] Installs the filter expression `filter` (the filter language:
 * GAIN(EMALP(VALUE;20);12), arguments after ';', decimals written 0,5 or
 * 0.5) on `axis` (0-22) of `profile` (0 AIR, 1 GROUND). Returns 1 when the
 * text parsed and was installed, 0 when refused: the axis then keeps its
 * previous chain, and getFilterError on the same thread says why. Either
 * way the output fade starts; after a refusal the rig output holds until a
 * filter is installed. The text is parsed on the calling thread and not
 * kept (it may be freed on return). NULL counts as a refused text. */
VR_API int setcheckFilterstring(int profile, int axis, const char* filter);
/* Why the calling thread's last setcheckFilterstring refused its text: the
 * character where the parser stopped (1 for the first character of the
 * text) and what it expected there, e.g. "at character 11: expected ')'
 * closing this '('", or a reason without a position ("no such axis:
 * 0 to 22"). Empty ("") when that call accepted the text or the thread has
 * made none. Each thread has its own text: call it on the thread that called
 * setcheckFilterstring. The pointer is valid on that thread until its next
 * setcheckFilterstring or until the thread ends; never free it. */
VR_API const char* getFilterError(void);
/* [engine] Switches `axis` (0-22) of `profile` (0, 1) on (non-zero) or off
 * (0): an axis switched off contributes 0. Out-of-range profile or axis:
 * nothing is stored. The output fade starts in every case. */
VR_API void setActiveAxis(int profile, int axis, int active);
/* [engine] Sets belt-mix weight `index` (0-42, the value slot it weighs) of
 * `profile` (0, 1) to `value` (any finite number; 0 leaves that slot out):
 * the belt tensioner's input is the weighted sum of the value slots.
 * Out-of-range profile or index: nothing is stored. */
VR_API void setBelt_Mix(int profile, int index, double value);
/* [engine] The profile the cues follow: 0 AIR or 1 GROUND (the game says
 * whether it is on the ground; the switch between them ramps). */
VR_API int getactiveProfil(void);
/* [engine] The AIR profile's weight in the ramp between the profiles, in
 * percent, 0-100 (whole numbers). */
VR_API double getProfilAirTransitionStatus(void);
/* [engine] The GROUND profile's weight, in percent, 0-100. */
VR_API double getProfilGrdTransitionStatus(void);
/* [engine] Writes the address of one live 23-value cue array into *data and
 * 23 into *count: which 0 the AIR profile's cues, 1 the GROUND profile's,
 * 2 the outputs after the ramp and the fade (what drives the rig), 3 the
 * outputs the fade started from. Any other `which` writes nothing. Either
 * out-pointer may be NULL. Rewritten every tick without a lock; valid
 * while the library is loaded. */
VR_API void getMotionCueData(int which, double** data, int* count);
/* [engine] Progress of the output fade in percent, 0-100 (whole numbers):
 * 100 once the outputs have glided to the cues after the last change. */
VR_API double getTransitionStatus(void);
/* [engine] The input limits of `axis` (0-7): the game value is clamped to
 * [min, max] before the axis's filter, in the channel's unit (m/s^2,
 * deg/s).
 * Without them an axis gets 0. Other axes are ignored. Seen by the next
 * tick. */
VR_API void SetInputDofLimitValue(unsigned int axis, double min, double max);
/* [engine] The rig limits of output `axis` (0-5: sway, surge, heave, yaw,
 * roll, pitch; 6-22 are stored but limit nothing), in the rig's units:
 * every controller frame and the rig pose carry the axis limited to
 * [min, max]; without them the axis stays at 0. With min above max the
 * axis gives min whenever its cue is below min, else max. Seen by the next
 * tick. Returns nothing: read the frame back with getOutputData. */
VR_API void SetRigDofLimitValue(int axis, double min, double max);
/* [engine] Takes the calculation history (the last ticks' outputs, at most
 * 150 records = 300 ms, oldest first) and empties it. Each record is 23
 * doubles: the cue outputs after the fade (axes 11-20 as their AIR cues).
 * Writes the record count into *count and returns an array the caller
 * frees with FreeCalculationSnapshots; NULL with *count 0 when the history
 * is empty (or memory runs out; the records then stay). A NULL count takes
 * nothing and returns NULL. Drain at least every 300 ms to lose no tick. */
VR_API double* GetCalculationSnapshots(int* count);
/* [engine] The same for the acceleration history: records of 43 doubles,
 * the value slots as the tick read them. Freed with either Free function. */
VR_API double* GetAccelerationSnapshots(int* count);
/* Frees an array from GetCalculationSnapshots or GetAccelerationSnapshots;
 * NULL accepted. Never builds the engine. */
VR_API void FreeCalculationSnapshots(void* snapshots);
VR_API void FreeAccelerationSnapshots(void* snapshots); /* same entry point as above */
/* [engine] The live record of the last tick (23 doubles, as a calculation
 * record), rewritten every tick without a lock. The same address every
 * call, valid while the library is loaded; never freed. */
VR_API double* GetPositionSnapshot(void);
/* [engine] Publishes the rig pose for VR motion compensation (true: the six
 * rig axes, smoothed and scaled, as six little-endian doubles at the start
 * of the 512-byte named block "Local\motionRigPose", every tick) or stops
 * (false: the block is closed). Switching on resets the smoothing to 60
 * (the gain is kept). Only the argument's low byte is looked at. */
VR_API void activateMotionCancel(bool on);
/* [engine] The pose's smoothing: the number of ticks over which the pose
 * follows the rig (1 follows at once; below 1 counts as 1). Taken only
 * while motion cancel is on: 1, else 0 and nothing stored. */
VR_API int setFilterMotionCancel(double value);
/* [engine] The pose's gain (1 publishes the rig axes as driven). Taken
 * only while motion cancel is on: 1, else 0 and nothing stored. */
VR_API int setGainMotionCancel(double value);
/* [engine] The rig pose block speaks the headset client's convention: sway,
 * surge, heave in mm (+ right, forward, up), yaw, roll, pitch in degrees
 * (+yaw the seat turns left, +roll right side down, +pitch nose up). The
 * factor turns controller units of pose axis 0-5 into those (sign and
 * scale; default 1), whether or not motion cancel is on; seen by the next
 * tick. 1 when taken, 0 for another axis or a factor that is not finite
 * (nothing stored). */
VR_API int setRigPoseAxisScale(int axis, double factor);

/* ==== Controller link (the process-wide link; never builds the engine) */

/* Queues `count` bytes (1 or more) for the controller (the serial one while
 * it answers, else the network peer). The bytes are copied. Returns 1 when
 * queued, -1 when refused: no link thread runs, count <= 0, NULL data or
 * the queue full. The game-source loop sends each controller frame this
 * way. Controller frames (FC FC, 36 bytes) only matter while current: a
 * queue keeps the newest ten, none is written while the port's driver
 * holds more than three unsent (a controller that stopped reading), and
 * when a controller is identified again, or reads again, the queued frames
 * are dropped and the output fades in over the fade time from the rig's
 * rest (or from the last frame it was given). Other messages keep their
 * order and are never dropped so. */
VR_API int sendMessagemmf(const unsigned char* data, int count);
/* Queues `text` up to and including its first 0A 0D pair (at most 4096
 * bytes scanned) as the auto message, written raw and repeated about 11
 * times. 1 when queued, 0 when the queue is full; with no link thread, a
 * NULL text or no 0A 0D pair it says "no valid data" on the console and
 * returns 0. */
VR_API int autoMessagemmf(const char* text);
/* Moves the oldest message received from the current controller into
 * buffer4096 (at least 4096 bytes), cut after its first 0A 0D pair; returns
 * its length, 0 when none waits (or one without a pair in its first 4096
 * bytes, which is dropped). NULL accepted (returns 0, takes nothing). */
VR_API int readMessagemmf(unsigned char* buffer4096);
/* 1 when a received message waits, else 0. */
VR_API int newMessagemmf(void);
/* 1 when a controller is identified on a port or the network side has
 * started, and a link thread runs; else 0. */
VR_API int isConnected(void);
/* Runs the controller link on the calling thread (give it a thread of its
 * own): scans or connects the port, writes the queued messages every 2 ms
 * while a controller is identified, reads its answers. Returns 1, only
 * after stopMMFtoSerial_Thread; at once (running nothing) when it begins
 * within a second of a stop that found no loop running: that stop came
 * right after the host created this thread and is meant for it. */
VR_API int startMMFtoSerial_Thread(void);
/* Ends the link loop and the network threads, from any thread, and waits
 * (checking every 1 ms) until the loop and every network thread have
 * ended: nothing is sent after it returns. Returns at once when none runs
 * (and then ends a start that follows within a second, see above). */
VR_API void stopMMFtoSerial_Thread(void);
/* Pauses the link (its passes only sleep) and closes the port; the
 * standard port is no longer reconnected. Returns 1. */
VR_API int pauseInterface(void);
/* Resumes the link. With autoconnect on, returns 1 and the loop scans the
 * ports. With it off, connects the standard port (setStandartPort) on the
 * calling thread: up to three attempts 0.5 s apart, so it may block for
 * about 1.5 s plus the attempts; 1 when the controller was identified,
 * else 0. A fixed port needs this call once after startMMFtoSerial_Thread:
 * the link never opens the standard port on its own before it, so a port
 * set from saved settings moves no rig until the host asks. From then on,
 * until pauseInterface, the loop reconnects that port itself whenever it
 * is lost and comes back. */
VR_API int resumeInterface(void);
/* 1 while the link is not paused, else 0. */
VR_API int isInterfaceRunning(void);
/* Lets the loop scan every port with a supported USB serial adapter for the
 * controller. Off at load. Returns 1. */
VR_API int enableAutoconnect(void);
/* Stops the scanning: only the standard port is used. Returns 1. */
VR_API int disableAutoconnect(void);
/* Sets the standard port from a text holding "COM" (capitals) and a
 * number, e.g. "COM7": 1 when "COM" was found (the number after it is
 * taken as atoi reads it), else 0 and the port is kept. NULL refused (0).
 * On Linux COMn is a link of that name in $VELLORAPID_PORT_DIR (default
 * /dev/serial/by-name). */
VR_API int setStandartPort(const char* port); /* e.g. "COM7" */
/* Length of the last link pass with a controller identified, in
 * milliseconds (about 2); meaningful once one has run. */
VR_API double getOutputTimeFrame(void);
/* The last 36-byte controller frame queued for the controller, by the
 * engine's tick or through sendMessagemmf (36 zero bytes before the first):
 * where the rig was last sent. Null accepted. */
VR_API void getLastQueuedFrame(unsigned char* frame36);

/* ==== Wind output */

/* [engine] Configures the wind fans' serial port: `port` its name ("COM9",
 * UTF-16), `baud` the rate (e.g. 115200), `format` the frame ("8N1",
 * UTF-16), and one speed byte (0-255, from cue axis 21) sent every
 * `intervalMs` milliseconds. The texts are copied; NULL counts as empty.
 * Returns true (one byte) when that port exists, false otherwise (the
 * output stays off). The port is opened, and the output started, by the
 * game-source loop on its next tick with the wind axis on. */
VR_API bool initWindSerial(const vr_wchar* port, int baud, const vr_wchar* format,
                           unsigned int intervalMs);

/* ==== Network services (the process-wide link; never build the engine) */

/* The UDP port (1-65535; 53241 unless set) the next listen thread binds, on
 * every interface; it takes datagrams only from this computer or its
 * subnets. */
VR_API void setUDPport(uint16_t port);
/* Starts one more UDP listen thread for a network controller; stopped by
 * stopMMFtoSerial_Thread. A thread the system refuses is logged. */
VR_API void startUPDListenThread(void);
/* Checks a dotted-quad group address (e.g. "232.11.12.14") and logs the
 * outcome; the sender keeps its fixed group 232.11.12.14:51324. NULL counts
 * as invalid. */
VR_API void setMulticastAddr(const char* address);
/* Starts one more multicast sender thread (the network controller's frames,
 * from the wired Ethernet adapter); stopped by stopMMFtoSerial_Thread. */
VR_API void startUPDMulticastSenderThread(void);

#ifdef __cplusplus
} /* extern "C" */

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef VR_WIND_API
#if defined(_WIN32)
#define VR_WIND_API __declspec(dllimport)
#else
#define VR_WIND_API __attribute__((visibility("default")))
#endif
#endif

/* The wind-fan output: one speed byte per interval on a serial port of its
 * own. The host shares this layout, so it must be built by the same compiler
 * (and standard library) as the library. */
class VR_WIND_API WindSerial {
 public:
  WindSerial();
  ~WindSerial();
  WindSerial(const WindSerial&) = delete;
  WindSerial& operator=(const WindSerial&) = delete;

  bool init(const std::string& portName, int baudRate, const std::string& frameFormat,
            unsigned int intervalMs);
  void start();
  void pause();
  void unpause();
  void stop();
  bool isRunning() const;
  bool isInit() const;
  void updateBuffer(const std::vector<unsigned char>& data);

 private:
  bool configurePort(int baudRate, const std::string& frameFormat);
  void sendingThreadFunc();

  void* portHandle; /* the open fan port; invalid when closed */
  std::atomic<bool> running;
  std::atomic<bool> paused;
  std::atomic<bool> initialised;
  std::thread sendThread;
  std::mutex bufferMutex;
  std::vector<unsigned char> buffer;
  unsigned int intervalMs;
  std::string portName;
  int baudRate;
  std::string frameFormat;
  int failedStarts;
};
#endif /* __cplusplus */

#endif /* VELLORAPID_H */
