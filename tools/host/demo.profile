# The profile ./x run installs: every rig axis of both profiles follows its
# channel through a low pass, scaled, with input limits wide open.
ready 1
filter 0 0 GAIN(EMALP(VALUE;20);1)
filter 0 1 GAIN(EMALP(VALUE;20);1)
filter 0 2 GAIN(EMAHP(VALUE;50);1)
filter 0 3 GAIN(VALUE;0,5)
filter 0 4 CROP(VALUE;-30;30)
filter 0 5 CROP(VALUE;-30;30)
filter 1 0 GAIN(EMALP(VALUE;10);2)
filter 1 1 GAIN(EMALP(VALUE;10);2)
filter 1 2 GAIN(EMAHP(VALUE;50);1)
filter 1 3 GAIN(VALUE;0,5)
filter 1 4 CROP(VALUE;-30;30)
filter 1 5 CROP(VALUE;-30;30)
input 0 -100 100
input 1 -100 100
input 2 -100 100
input 3 -200 200
input 4 -200 200
input 5 -200 200
