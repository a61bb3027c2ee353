"""A small host: load the engine, wait for a game, print its motion for a while.

    python3 python/example_host.py [--seconds S] [--library PATH]
"""
import argparse
import time

import vellorapid

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--seconds", type=float, default=10, help="how long to watch (default 10)")
parser.add_argument("--library", help="the library file or its folder (default: by name)")
args = parser.parse_args()

engine = vellorapid.load(args.library)
engine.setMotionsystemready(1)  # the engine reads a game only for a ready rig
engine.startGamesource_Thread()
try:
    end = time.monotonic() + args.seconds
    while engine.getGameID() < 0 and time.monotonic() < end:
        time.sleep(0.05)
    if engine.getGameID() < 0:
        raise SystemExit("no game found in %g s" % args.seconds)
    print("game %d: %s" % (engine.getGameID(), engine.game_name()), flush=True)
    while time.monotonic() < end:
        v = engine.game_data()
        print("roll %7.2f pitch %7.2f yaw %7.2f deg  lateral %6.2f longitudinal %6.2f"
              " vertical %6.2f m/s2" % (v["roll_position"], v["pitch_position"], v["yaw_position"],
                                        v["lateral_accel"], v["longitu_accel"], v["vertica_accel"]),
              flush=True)
        time.sleep(0.5)
finally:
    engine.stopGamesource_Thread()
