#!/usr/bin/env bash
# Instructions per stereo frame of processBlock in 512-sample blocks on the renderer's
# demo phrase, at the default settings and with everything active, at 44.1 and 48 kHz,
# counted by callgrind: two runs of different lengths, so that the set-up cancels out.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/bench/brazzle-process-frames
[[ -x $binary ]] || cmake --build build --target brazzle-process-frames

count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$binary" "$@" 2>&1 \
        | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p; s/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d , | tail -1
}

for rate in 44100 48000; do
    for mode in default active; do
        short=$(count 48128 "$mode" "$rate")
        long=$(count 96256 "$mode" "$rate")
        echo "instructions per stereo frame at $rate Hz, $mode settings: $(( (long - short) / 48128 ))"
    done
done
