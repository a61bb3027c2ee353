# A six-axis rig for flight simulators, in the engine's units:
# accelerations in m/s^2 (with gravity: vertical about +9.81 in level
# flight), rotation speeds in deg/s; rig travel in millimetres and
# degrees. Profile 0 (AIR) flies, profile 1 (GROUND) taxis, rolls and
# lands; the engine ramps between them when the ground state changes.
# The wind follows the speed channel, which X-Plane fills with its ground
# speed in mph (the other flight simulators send none).
ready 1

# Rig limits, output 0-5. On this rig +sway moves the seat right, +surge
# forward, +heave up, +yaw turns it right, +roll lowers its left side,
# +pitch lowers its nose.
rig 0 -40 40      # sway, mm
rig 1 -40 40      # surge, mm
rig 2 -30 30      # heave, mm
rig 3 -15 15      # yaw, deg
rig 4 -12 12      # roll, deg
rig 5 -12 12      # pitch, deg

# The headset client counts yaw to the left, roll right side down and
# pitch nose up: those three are published the other way round.
pose 3 -1
pose 4 -1
pose 5 -1

input 0 -20 20
input 1 -20 20
input 2 -10 40
input 3 -60 60
input 4 -60 60
input 5 -60 60
input 6 -20 20
input 7 -20 20

# AIR: accelerations washed out (high pass after a low pass), so a
# sustained load moves the rig and then lets it return; vertical load
# with gravity taken off. Rotation speeds: yaw with the aircraft, roll
# and pitch against its (see the rig's directions above).
filter 0 0 CROP(GAIN(EMAHP(EMALP(VALUE;20);400);15);-40;40)
filter 0 1 CROP(GAIN(EMAHP(EMALP(VALUE;20);400);10);-40;40)
filter 0 2 CROP(GAIN(EMAHP(EMALP(ADD(VALUE;-9,80665);20);300);12);-30;30)
filter 0 3 CROP(GAIN(EMALP(VALUE;20);1,2);-15;15)
filter 0 4 CROP(GAIN(EMALP(VALUE;20);-0,6);-12;12)
filter 0 5 CROP(GAIN(EMALP(VALUE;20);-1,2);-12;12)
# Sustained longitudinal force as tilt (nose up while speeding up); the
# attitudes a little: the bank (+roll_position, right wing down) as a lean
# to the right, the climb as nose up.
active 0 6 0
filter 0 7 CROP(GAIN(EMALP(VALUE;100);-1,5);-6;6)
filter 0 8 CROP(GAIN(EMALP(VALUE;50);-0,15);-5;5)
filter 0 9 CROP(GAIN(EMALP(VALUE;50);-0,3);-5;5)

# GROUND: the runway, firmer; the gear's bumps in heave.
filter 1 0 CROP(GAIN(EMAHP(EMALP(VALUE;10);300);15);-40;40)
filter 1 1 CROP(GAIN(EMAHP(EMALP(VALUE;10);300);10);-40;40)
filter 1 2 CROP(GAIN(EMAHP(EMALP(ADD(VALUE;-9,80665);10);200);12);-30;30)
filter 1 3 CROP(GAIN(EMALP(VALUE;10);1,2);-15;15)
filter 1 4 CROP(GAIN(EMALP(VALUE;10);-0,6);-12;12)
filter 1 5 CROP(GAIN(EMALP(VALUE;10);-1,2);-12;12)
active 1 6 0
filter 1 7 CROP(GAIN(EMALP(VALUE;100);-1,5);-6;6)
active 1 8 0
filter 1 9 CROP(GAIN(EMALP(VALUE;50);-0,3);-5;5)

# Belt tensioner (output 10, 0-255): tightens under deceleration and with
# the load off the seat (surge and heave cues of axes 11 and 12, gravity
# taken off the heave).
belt 0 1 1
belt 0 2 1
filter 0 11 GAIN(VALUE;-1)
filter 0 12 GAIN(ADD(VALUE;-9,80665);-1)
filter 0 10 CROP(GAIN(EMALP(VALUE;10);20);0;255)

# Wind (output 21, 0-255) from X-Plane's speed in mph: 100 mph is 200.
filter 0 21 CROP(GAIN(VALUE;2);0;255)
