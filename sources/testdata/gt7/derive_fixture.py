#!/usr/bin/env python3
# Rebuilds the decrypted fixtures from the two recordings (gzip files of
# decrypted packets laid end to end): a right and a left turn of eight
# consecutive packets each. Run: derive_fixture.py DEMO.gtz REPLAY.gtz
import gzip, struct, sys

def packets(path, length):
    d = gzip.decompress(open(path, 'rb').read())
    return [d[i:i + length] for i in range(0, len(d) - length + 1, length)]

def turn(ps, sign, start):
    # The first run of eight consecutive packets from `start` whose body
    # y rate is beyond 0.3 rad/s with the sign given (-: a right turn).
    for k in range(start, len(ps) - 8):
        run = ps[k:k + 8]
        ids = [struct.unpack_from('<I', p, 0x70)[0] for p in run]
        rates = [struct.unpack_from('<f', p, 0x30)[0] for p in run]
        if ids == list(range(ids[0], ids[0] + 8)) and all(r * sign > 0.3 for r in rates):
            return b''.join(run)
    raise SystemExit('no turn found')

demo, replay = packets(sys.argv[1], 368), packets(sys.argv[2], 296)
open('demo_C_368_turns.bin', 'wb').write(turn(demo, -1, 0) + turn(demo, +1, 0))
open('replay_A_296_turns.bin', 'wb').write(turn(replay, -1, 0) + turn(replay, +1, 0))
