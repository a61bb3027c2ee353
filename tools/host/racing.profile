# A six-axis rig for racing games, in the engine's units: accelerations in
# m/s^2 (with gravity: vertical about +9.81 at rest), rotation speeds in
# deg/s, the car's speed in m/s; rig travel in millimetres and degrees.
# Racing games report no ground state, so only profile 0 (AIR) drives.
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

# Input limits (m/s^2, deg/s): wider than a car's, so a crash is held, not
# the corner.
input 0 -15 15
input 1 -15 15
input 2 -10 30
input 3 -120 120
input 4 -120 120
input 5 -120 120
input 6 -15 15
input 7 -15 15

# Translations: sway and surge follow the car's acceleration, heave its
# vertical shakes (gravity taken off first, the rest high-passed).
filter 0 0 CROP(GAIN(EMALP(VALUE;20);4);-40;40)
filter 0 1 CROP(GAIN(EMALP(VALUE;20);2,5);-40;40)
filter 0 2 CROP(GAIN(EMAHP(ADD(VALUE;-9,80665);50);4);-30;30)
# Rotations from the rotation speeds: yaw right with the car; roll and
# pitch against the car's (+roll_speed lowers the car's right side, +roll
# here the rig's left; +pitch_speed raises the nose, +pitch lowers it).
filter 0 3 CROP(GAIN(EMALP(VALUE;10);0,5);-15;15)
filter 0 4 GAIN(EMALP(VALUE;5);-0,1)
filter 0 5 GAIN(EMALP(VALUE;5);-0,5)
# Sustained forces as tilt: leaning left in a right-hander (acceleration to
# the right), nose up under power and down under braking.
filter 0 6 CROP(GAIN(EMALP(VALUE;50);0,8);-8;8)
filter 0 7 CROP(GAIN(EMALP(VALUE;50);-0,8);-8;8)
active 0 8 0
active 0 9 0

# Belt tensioner (output 10, 0-255): tightens under braking (the surge cue
# of axis 11, negated, times the mix weight 1).
belt 0 1 1
filter 0 11 GAIN(VALUE;-1)
filter 0 10 CROP(GAIN(EMALP(VALUE;10);15);0;255)

# Wind (output 21, 0-255) from the speed in m/s: 50 m/s is 250.
filter 0 21 CROP(GAIN(VALUE;5);0;255)
