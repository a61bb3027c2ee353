"""Vellorapid from Python: a ctypes binding of every plain export.

Load the library by name, as any host does::

    import vellorapid
    engine = vellorapid.load()            # libvellorapid.so, or vellorapid.dll on Windows
    engine.startGamesource_Thread()
    names = engine.game_data_names()      # the 41 channel names
    values = engine.game_data()           # their live values, by name

``load(path)`` takes a file or a folder instead; without one, the folder in
``$VELLORAPID_LIBRARY_DIR`` is tried before the system's search path.

Every export of include/vellorapid.h is a method of the same name with its
C argument and result types set, so a wrong argument raises a
``ctypes.ArgumentError`` in Python instead of reaching the engine. The
exports that hand out pointers or fill buffers also have Python-shaped
helpers (``game_data``, ``cue_data``, ``calculation_snapshots``,
``game_name`` ...) that copy what they point at. The live arrays behind the
raw pointers are rewritten by the engine every 2 ms; copy before you keep.

Exports may be called from any thread; ``startMMFtoSerial_Thread`` runs the
controller link until ``stopMMFtoSerial_Thread``, so call it from a thread
of its own. Stop the game-source loop before the process ends.
"""

import ctypes
import os
import sys
from ctypes import (CFUNCTYPE, POINTER, byref, c_bool, c_char_p, c_double, c_int,
                    c_ubyte, c_uint, c_uint16, c_void_p)

__all__ = ["load", "Vellorapid", "library_name", "AXES", "VALUE_SLOTS", "LOG_INFO", "LOG_ERROR",
           "LogCallback"]

AXES = 23          # cue axes, and the doubles of a calculation snapshot record
VALUE_SLOTS = 43   # game data slots (slot 0 unused, 1..41 channels, 42 belt sum)
_FRAME_BYTES = 36  # the controller frame getOutputData copies
_MESSAGE_BYTES = 4096

_c_double_p = POINTER(c_double)

LOG_INFO = 0   # a console text the library prints on standard output
LOG_ERROR = 1  # one it prints on standard error

# The C type of setLogCallback's callback: void (*)(int level, const char* line).
LogCallback = CFUNCTYPE(None, c_int, c_char_p)

# name: (result type, argument types, what it does). The order follows the header.
_EXPORTS = {
    # The library itself
    "getVellorapidVersion": (c_char_p, [], "The library's version, b\"MAJOR.MINOR.PATCH\"."),
    "setLogCallback": (None, [LogCallback], "Send every console text to a LogCallback instead of printing it; None prints again."),
    "setConsoleOutput": (None, [c_int], "Without a callback: print the console texts (1, default) or drop them (0)."),
    # Engine core
    "startGamesource_Thread": (None, [], "Start the game-source loop (detection, reading, cues) on its own thread."),
    "stopGamesource_Thread": (None, [], "Stop the game-source loop and wait for it."),
    "setTimerPrecision": (None, [c_int], "Set the loop's timer precision (the system timer period request)."),
    "setMotionsystemready": (None, [c_int], "Tell the engine the motion system is ready (1) or not (0); cues move the rig only when ready."),
    "getGameDataCount": (c_int, [], "The entry count of the channel name table: 44."),
    "getGameData": (None, [POINTER(_c_double_p), POINTER(c_int)], "Write the address of the live value slots and their count (43)."),
    "getGameDataNames": (None, [POINTER(POINTER(c_char_p)), POINTER(c_int)], "Write the address of the channel name table and the count 43; slot k is named by entry k-1."),
    "getGameDataUnits": (None, [POINTER(POINTER(c_char_p)), POINTER(c_int)], "Write the address of the unit table of the connected game (the common convention's when none) and the count 43; slot k's unit is entry k-1."),
    "getOutputData": (None, [c_void_p], "Copy the last 36-byte controller frame into the buffer (None is accepted)."),
    "getGameTimeFrame": (c_double, [], "Milliseconds between the reader's last two updates."),
    "getMotionDataTimeFrame": (c_double, [], "Milliseconds the last game-source tick took (about 2 while running)."),
    # Telemetry sources
    "getGameID": (c_int, [], "The connected game's id, -1 when none is connected."),
    "getGameName": (None, [c_void_p], "Write the connected game's name, NUL-terminated, into a buffer of at least 21 bytes."),
    "setForzaPort": (c_int, [c_int], "Set the UDP port Forza's Data Out is sent to (5300 unless set); 1 when taken, 0 outside 1..65535."),
    "setGranTurismoAddress": (c_int, [c_char_p], "Set the dotted IPv4 address of the PlayStation running Gran Turismo 7 (bytes); 1 when taken, 0 for anything else. GT7 is probed only once one is set."),
    # Motion cueing
    "setcheckFilterstring": (c_int, [c_int, c_int, c_char_p], "Install a filter expression for (profile, axis); 1 when taken, 0 when refused."),
    "getFilterError": (c_char_p, [], "Why this thread's last setcheckFilterstring refused its text (position and what was expected); b\"\" after an accepted one."),
    "setActiveAxis": (None, [c_int, c_int, c_int], "Switch a cue axis of a profile on (1) or off (0)."),
    "setBelt_Mix": (None, [c_int, c_int, c_double], "Set one belt mix weight of a profile."),
    "getactiveProfil": (c_int, [], "The profile in use: 0 air, 1 ground."),
    "getProfilAirTransitionStatus": (c_double, [], "Progress of the fade into the air profile, 0..1."),
    "getProfilGrdTransitionStatus": (c_double, [], "Progress of the fade into the ground profile, 0..1."),
    "getMotionCueData": (None, [c_int, POINTER(_c_double_p), POINTER(c_int)], "Write the address of a live 23-value cue array (0 air, 1 ground, 2 output, 3 fade snapshot) and 23; other values write nothing."),
    "getTransitionStatus": (c_double, [], "Progress of the fade-in after a game connects, 0..1."),
    "SetInputDofLimitValue": (None, [c_uint, c_double, c_double], "Set the input range (min, max) of a cue axis."),
    "SetRigDofLimitValue": (None, [c_int, c_double, c_double], "Set the rig's range (min, max) for an axis."),
    "GetCalculationSnapshots": (_c_double_p, [POINTER(c_int)], "Take the cue history: records of 23 doubles, count written; free with FreeCalculationSnapshots."),
    "GetAccelerationSnapshots": (_c_double_p, [POINTER(c_int)], "Take the input history: records of 43 doubles, count written; free with FreeCalculationSnapshots."),
    "FreeCalculationSnapshots": (None, [c_void_p], "Free an array from either Get...Snapshots."),
    "FreeAccelerationSnapshots": (None, [c_void_p], "The same entry point as FreeCalculationSnapshots."),
    "GetPositionSnapshot": (_c_double_p, [], "The live rig pose record of 23 doubles; never freed."),
    "activateMotionCancel": (None, [c_bool], "Publish the rig pose for VR motion compensation (True) or stop (False)."),
    "setFilterMotionCancel": (c_int, [c_double], "Set the rig pose smoothing; 1 when taken."),
    "setGainMotionCancel": (c_int, [c_double], "Set the rig pose gain; 1 when taken."),
    "setRigPoseAxisScale": (c_int, [c_int, c_double], "Set the factor from controller units to pose units of pose axis 0-5 (sign and scale, default 1); 1 when taken, 0 for another axis or a factor that is not finite."),
    # Controller link
    "sendMessagemmf": (c_int, [c_void_p, c_int], "Queue bytes for the controller; 1, or -1 when refused."),
    "autoMessagemmf": (c_int, [c_char_p], "Queue a text message for the controller."),
    "readMessagemmf": (c_int, [c_void_p], "Copy the next message from the controller into a 4096-byte buffer; its length, 0 when none."),
    "newMessagemmf": (c_int, [], "Whether a message from the controller is waiting."),
    "isConnected": (c_int, [], "Whether the controller link is connected."),
    "startMMFtoSerial_Thread": (c_int, [], "Run the controller link on the calling thread until stopMMFtoSerial_Thread."),
    "stopMMFtoSerial_Thread": (None, [], "Stop the controller link."),
    "pauseInterface": (c_int, [], "Pause the controller link."),
    "resumeInterface": (c_int, [], "Resume the controller link."),
    "isInterfaceRunning": (c_int, [], "Whether the controller link is running."),
    "enableAutoconnect": (c_int, [], "Let the link scan the ports for the controller."),
    "disableAutoconnect": (c_int, [], "Use the standard port only."),
    "setStandartPort": (c_int, [c_char_p], "Set the standard port, e.g. b\"COM7\"."),
    "getOutputTimeFrame": (c_double, [], "Milliseconds the last controller-link pass took."),
    "getLastQueuedFrame": (None, [c_void_p], "Copy the last 36-byte controller frame queued for the controller, by the engine or sendMessagemmf (None is accepted)."),
    # Wind output
    "initWindSerial": (c_bool, [c_void_p, c_int, c_void_p, c_uint], "Open the fan port (UTF-16 name and format, e.g. \"8N1\") and start the fan output every interval ms."),
    # Network services
    "setUDPport": (None, [c_uint16], "Set the UDP listen port."),
    "startUPDListenThread": (None, [], "Start the UDP listen thread."),
    "setMulticastAddr": (None, [c_char_p], "Set the multicast group, e.g. b\"232.11.12.14\"."),
    "startUPDMulticastSenderThread": (None, [], "Start the multicast sender thread."),
}


def library_name():
    """The library's file name on this system."""
    return "vellorapid.dll" if sys.platform == "win32" else "libvellorapid.so"


def _utf16z(text):
    """A NUL-terminated UTF-16 buffer: the library's wide text on both systems."""
    raw = text.encode("utf-16-le") + b"\0\0"
    return ctypes.create_string_buffer(raw, len(raw))


class Vellorapid:
    """The loaded library. Every export is a method of its own name."""

    def __init__(self, cdll):
        self.library = cdll
        for name, (restype, argtypes, doc) in _EXPORTS.items():
            function = getattr(cdll, name)  # AttributeError names a missing export
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, _bound(function, name, restype, argtypes, doc))

    # ---- Python-shaped helpers for the exports that hand out memory

    def version(self):
        """The library's version as text, "MAJOR.MINOR.PATCH"."""
        return self.getVellorapidVersion().decode()

    def install_filter(self, profile, axis, text):
        """setcheckFilterstring with a str; None when taken, else the engine's reason."""
        if self.setcheckFilterstring(profile, axis, text.encode()) == 1:
            return None
        return self.getFilterError().decode(errors="replace")

    def set_log_callback(self, function):
        """Hand every console text to function(level, text) instead of printing it.

        function gets LOG_INFO or LOG_ERROR and the text as a str, from the
        library's own threads; it must return quickly. None prints again.
        The binding keeps the C wrapper alive until the next call.
        """
        if function is None:
            self._log_callback = None
            self.setLogCallback(ctypes.cast(None, LogCallback))
            return
        def call(level, line):
            function(level, line.decode(errors="replace"))
        wrapper = LogCallback(call)
        self.setLogCallback(wrapper)
        self._log_callback = wrapper  # replaced only after the library let go of the old one

    def game_data_names(self):
        """The channel names of value slots 1..41 (index 0 is slot 1)."""
        table, count = POINTER(c_char_p)(), c_int()
        self.getGameDataNames(byref(table), byref(count))
        return [table[i].decode() for i in range(count.value) if table[i]]

    def game_data_units(self):
        """The units of value slots 1..41 as the connected game delivers them (index 0 is slot 1; "" for none)."""
        table, count = POINTER(c_char_p)(), c_int()
        self.getGameDataUnits(byref(table), byref(count))
        return [(table[i] or b"").decode() for i in range(min(count.value, 41))]

    def game_data_values(self):
        """A copy of the 43 live value slots (slot 0 unused)."""
        data, count = _c_double_p(), c_int()
        self.getGameData(byref(data), byref(count))
        return list(data[:count.value])

    def game_data(self):
        """A copy of the channel values, by channel name."""
        values = self.game_data_values()
        return {name: values[k + 1] for k, name in enumerate(self.game_data_names())}

    def cue_data(self, which=2):
        """A copy of a 23-value cue array: 0 air, 1 ground, 2 output (default), 3 fade."""
        data, count = _c_double_p(), c_int(0)
        self.getMotionCueData(which, byref(data), byref(count))
        if count.value == 0:
            raise ValueError("no cue array %r (0..3)" % (which,))
        return list(data[:count.value])

    def game_name(self):
        """The connected game's name ("No Game online" while none is)."""
        buffer = ctypes.create_string_buffer(64)
        self.getGameName(buffer)
        return buffer.value.decode(errors="replace")

    def output_frame(self):
        """The last controller frame, 36 bytes."""
        buffer = (c_ubyte * _FRAME_BYTES)()
        self.getOutputData(buffer)
        return bytes(buffer)

    def _snapshots(self, take, width):
        count = c_int(0)
        array = take(byref(count))
        if not array:
            return []
        try:
            flat = array[:count.value * width]
        finally:
            self.FreeCalculationSnapshots(ctypes.cast(array, c_void_p))
        return [flat[i:i + width] for i in range(0, len(flat), width)]

    def calculation_snapshots(self):
        """Take and free the cue history: a list of 23-value records."""
        return self._snapshots(self.GetCalculationSnapshots, AXES)

    def acceleration_snapshots(self):
        """Take and free the input history: a list of 43-value records."""
        return self._snapshots(self.GetAccelerationSnapshots, VALUE_SLOTS)

    def position_snapshot(self):
        """A copy of the rig pose record, 23 values."""
        return list(self.GetPositionSnapshot()[:AXES])

    def send_message(self, data):
        """Queue bytes for the controller; True when taken."""
        data = bytes(data)
        return self.sendMessagemmf(data, len(data)) == 1

    def read_message(self):
        """The next message from the controller as bytes, or None."""
        buffer = (c_ubyte * _MESSAGE_BYTES)()
        n = self.readMessagemmf(buffer)
        return bytes(buffer[:n]) if n > 0 else None

    def init_wind(self, port, baud=115200, frame_format="8N1", interval_ms=50):
        """initWindSerial with Python strings (passed as UTF-16)."""
        return bool(self.initWindSerial(_utf16z(port), baud, _utf16z(frame_format), interval_ms))


def _bound(function, name, restype, argtypes, doc):
    def call(*args):
        return function(*args)
    call.__name__ = name
    call.__qualname__ = "Vellorapid." + name
    types = ", ".join(getattr(t, "__name__", str(t)) for t in argtypes)
    result = getattr(restype, "__name__", "None") if restype is not None else "None"
    call.__doc__ = "%s(%s) -> %s\n\n%s" % (name, types, result, doc)
    return call


def load(path=None):
    """Load the library: a file, a folder holding it, or by name.

    Without a path: $VELLORAPID_LIBRARY_DIR if set, then the system's own
    search (LD_LIBRARY_PATH, the DLL search order).
    """
    name = library_name()
    candidates = []
    if path:
        candidates.append(os.path.join(path, name) if os.path.isdir(path) else path)
    else:
        folder = os.environ.get("VELLORAPID_LIBRARY_DIR")
        if folder:
            candidates.append(os.path.join(folder, name))
        candidates.append(name)
    errors = []
    for candidate in candidates:
        try:
            return Vellorapid(ctypes.CDLL(candidate))
        except OSError as e:
            errors.append("%s: %s" % (candidate, e))
    raise OSError("cannot load %s (%s)" % (name, "; ".join(errors)))
