# A six-axis rig (sway, surge, heave, yaw, roll, pitch) with travel in
# millimetres and degrees. Tune one line at a time; `host --profile` names
# the file and line of any mistake and starts nothing until all are good.

# The engine computes cues only once the motion system is ready.
ready 1

# Rig limits: what each actuator axis may be commanded, output 0-5. On
# this rig +sway moves the seat right, +surge forward, +heave up, +yaw
# turns it right, +roll lowers its left side, +pitch lowers its nose.
rig 0 -40 40      # sway, mm
rig 1 -40 40      # surge, mm
rig 2 -30 30      # heave, mm
rig 3 -15 15      # yaw, deg
rig 4 -12 12      # roll, deg
rig 5 -12 12      # pitch, deg

# The rig pose for VR motion compensation: the headset client counts yaw
# to the left, roll right side down and pitch nose up, so those three are
# published the other way round (controller units to pose units).
pose 3 -1
pose 4 -1
pose 5 -1

# Input limits: the game values axes 0-7 are clamped to before filtering
# (m/s^2 for the accelerations, which include gravity; deg/s for the
# rotation speeds).
input 0 -3 3
input 1 -3 3
input 2 -3 3
input 3 -90 90
input 4 -90 90
input 5 -90 90
input 6 -3 3
input 7 -3 3

# Profile 0 (AIR): flight. Accelerations through a low pass into
# translation, heave washed out by a high pass, rotation speeds scaled.
filter 0 0 CROP(GAIN(EMALP(VALUE;20);12);-40;40)
filter 0 1 CROP(GAIN(EMALP(VALUE;20);12);-40;40)
filter 0 2 GAIN(EMAHP(VALUE;50);10)
filter 0 3 GAIN(EMALP(VALUE;10);0,1)
filter 0 4 GAIN(EMALP(VALUE;10);0,1)
filter 0 5 GAIN(EMALP(VALUE;10);0,1)
# Sustained forces as tilt (m/s^2 into degrees), attitude switched off.
filter 0 6 CROP(GAIN(EMALP(VALUE;100);4);-6;6)
filter 0 7 CROP(GAIN(EMALP(VALUE;100);-4);-6;6)
active 0 8 0
active 0 9 0

# Profile 1 (GROUND): the same rig on the runway, firmer.
filter 1 0 CROP(GAIN(EMALP(VALUE;10);15);-40;40)
filter 1 1 CROP(GAIN(EMALP(VALUE;10);15);-40;40)
filter 1 2 GAIN(EMAHP(VALUE;30);12)
filter 1 3 GAIN(VALUE;0,2)
filter 1 4 GAIN(VALUE;0,2)
filter 1 5 GAIN(VALUE;0,2)

# Belt tensioner: mixes surge and heave into output 10.
belt 0 1 1
belt 0 2 0.5
filter 0 11 VALUE
filter 0 12 VALUE
filter 0 10 CROP(GAIN(VALUE;100);0;255)

# Wind: speed (m/s) into a fan value 0-255 on output 21.
filter 0 21 CROP(GAIN(VALUE;4);0;255)
