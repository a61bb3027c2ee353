/*
 * Vellorapid motion engine: the library's whole surface toward a host.
 *
 * Load the library by name (LoadLibraryA("vellorapid.dll") on Windows,
 * dlopen("libvellorapid.so") on Linux) and resolve these names with
 * GetProcAddress / dlsym, or link the import library vellorapid.lib.
 * Every plain function uses the platform's standard 64-bit calling
 * convention and may be called from any thread, in any order; "bool" results
 * are 32-bit ints (1 / 0) unless declared bool (one byte).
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

/* The library itself */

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
 * texts, 0 drops them. Any thread; takes effect for the next text. */
VR_API void setConsoleOutput(int on);

/* Engine core
 *
 * The channels (getGameData, names by getGameDataNames, units by
 * getGameDataUnits) are in the vehicle's frame: lateral + right,
 * longitudinal + forward, vertical + up; yaw + a right turn, roll + the
 * right side down, pitch + the nose up. Body speeds m/s; the accelerations
 * m/s^2, *_accel without gravity, *_accel_g with it (vertical about +9.81
 * standing level; not in g), *_gravi the gravity component; angles deg,
 * rates deg/s, angular accelerations deg/s^2; speed m/s. A game that
 * departs (iRacing's rates in rad/s, X-Plane's speed in mph) says so in
 * getGameDataUnits; the README's "Channels: units and signs" has the
 * table. */
VR_API void startGamesource_Thread(void);
VR_API void stopGamesource_Thread(void);
VR_API void setTimerPrecision(int precision);
VR_API void setMotionsystemready(int ready);
VR_API int getGameDataCount(void);                                 /* 44 */
VR_API void getGameData(double** data, int* count);                /* 43 live value slots */
VR_API void getGameDataNames(const char* const** names, int* count); /* name of slot k at k-1 */
/* The unit of slot k at k-1 ("m/s^2", "deg/s", ...; "" for none) as the
 * connected game delivers it, the common convention's while none is; count
 * 43. The README's "Channels: units and signs" says what positive means. */
VR_API void getGameDataUnits(const char* const** units, int* count);
VR_API void getOutputData(unsigned char* frame36);                 /* null accepted */
VR_API double getGameTimeFrame(void);
VR_API double getMotionDataTimeFrame(void);

/* Telemetry sources */
VR_API int getGameID(void);              /* -1 when no game is connected */
VR_API void getGameName(char* buffer21); /* at least 21 bytes */
/* The UDP port Forza's Data Out is set to in the game (5300 unless set):
 * 1 when taken (used from the next detection), 0 for a port outside
 * 1..65535, which leaves the port as it was. */
VR_API int setForzaPort(int port);

/* Motion cueing */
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
VR_API void setActiveAxis(int profile, int axis, int active);
VR_API void setBelt_Mix(int profile, int index, double value);
VR_API int getactiveProfil(void);
VR_API double getProfilAirTransitionStatus(void);
VR_API double getProfilGrdTransitionStatus(void);
VR_API void getMotionCueData(int which, double** data, int* count);
VR_API double getTransitionStatus(void);
VR_API void SetInputDofLimitValue(unsigned int axis, double min, double max);
VR_API void SetRigDofLimitValue(int axis, double min, double max);
/* Records of 23 (calculation) or 43 (acceleration) doubles; free with either Free function. */
VR_API double* GetCalculationSnapshots(int* count);
VR_API double* GetAccelerationSnapshots(int* count);
VR_API void FreeCalculationSnapshots(void* snapshots);
VR_API void FreeAccelerationSnapshots(void* snapshots); /* same entry point as above */
VR_API double* GetPositionSnapshot(void);                /* live record, never freed */
VR_API void activateMotionCancel(bool on);
VR_API int setFilterMotionCancel(double value);
VR_API int setGainMotionCancel(double value);
/* The rig pose block speaks the headset client's convention: sway, surge,
 * heave in mm (+ right, forward, up), yaw, roll, pitch in degrees (+yaw the
 * seat turns left, +roll right side down, +pitch nose up). The factor turns
 * controller units of pose axis 0-5 into those (sign and scale; default 1).
 * 1 when taken, 0 for another axis or a factor that is not finite. */
VR_API int setRigPoseAxisScale(int axis, double factor);

/* Controller link */
VR_API int sendMessagemmf(const unsigned char* data, int count); /* 1, or -1 when refused */
VR_API int autoMessagemmf(const char* text);
VR_API int readMessagemmf(unsigned char* buffer4096);            /* length, 0 when none */
VR_API int newMessagemmf(void);
VR_API int isConnected(void);
VR_API int startMMFtoSerial_Thread(void); /* returns only after stopMMFtoSerial_Thread */
VR_API void stopMMFtoSerial_Thread(void);
VR_API int pauseInterface(void);
VR_API int resumeInterface(void);
VR_API int isInterfaceRunning(void);
VR_API int enableAutoconnect(void);
VR_API int disableAutoconnect(void);
VR_API int setStandartPort(const char* port); /* e.g. "COM7" */
VR_API double getOutputTimeFrame(void);
/* The last 36-byte controller frame queued for the controller, by the
 * engine's tick or through sendMessagemmf (36 zero bytes before the first):
 * where the rig was last sent. Null accepted. */
VR_API void getLastQueuedFrame(unsigned char* frame36);

/* Wind output */
VR_API bool initWindSerial(const vr_wchar* port, int baud, const vr_wchar* format,
                           unsigned int intervalMs);

/* Network services */
VR_API void setUDPport(uint16_t port);
VR_API void startUPDListenThread(void);
VR_API void setMulticastAddr(const char* address);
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

  void* portHandle;  /* the open fan port; invalid when closed */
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
