#!/bin/sh
# Regenerates the sound fixtures made by other programs (apt-get install sox
# lame sndfile-programs). The tests do not need these programs; only this
# script does. Each source is a short sine tone from sox; the decoders must
# give back what the encoders were given (exactly for PCM, closely for MP3).
set -e
cd "$(dirname "$0")"
T=/tmp/vell-sound-fixtures
mkdir -p $T

# 0.1 s of 440 Hz at half scale, 22050 Hz: mono and stereo 16-bit sources.
sox -n -r 22050 -c 1 -b 16 $T/mono.wav synth 0.1 sine 440 vol 0.5
sox -n -r 22050 -c 2 -b 16 $T/stereo.wav synth 0.1 sine 440 sine 660 vol 0.5

# WAVE_FORMAT_EXTENSIBLE: 16-bit stereo through libsndfile, 24-bit through sox;
# the 16-bit samples sox itself makes of the 24-bit file (rounded, no dither)
# are what the loader must give.
sndfile-convert -pcm16 $T/stereo.wav extensible16.wavex
mv extensible16.wavex extensible16.wav
sox -n -r 22050 -c 2 -b 24 extensible24.wav synth 0.05 sine 440 sine 660 vol 0.5
sox extensible24.wav -t raw -e signed-integer -b 16 -D extensible24.wav.s16
# Float samples in an extensible file: refused.
sox -n -r 22050 -c 1 -b 16 $T/short.wav synth 0.02 sine 440
sndfile-convert -float32 $T/short.wav extensible-float.wavex
mv extensible-float.wavex extensible-float.wav

# MP3 by lame (constant 64 kbit/s, with its LAME header recording the encoder
# delay and padding), and the source it was made from.
lame --quiet -b 64 $T/mono.wav tone_mono.mp3
lame --quiet -b 96 $T/stereo.wav tone_stereo.mp3
sox $T/mono.wav -t raw tone_mono.mp3.s16
sox $T/stereo.wav -t raw tone_stereo.mp3.s16

rm -rf $T
