#!/usr/bin/env bash
# Checks the built LV2 bundle with the LV2 tools and hosts from Debian, as a producer
# on Linux meets it: the Turtle validates, lv2info files it as a distortion plug-in
# and lists the factory presets under their program names, Debian's lilv applies a
# preset and sets a parameter and then hears what the renderer renders, and jalv, on
# JACK's dummy backend, lists the same presets. --without-jalv leaves jalv out, for
# builds whose plug-in only loads into an instrumented host.
set -euo pipefail
render=$(realpath "$1") lilv_host=$(realpath "$2") bundle=$(realpath "$3") factory=$(realpath "$4")
with_jalv=$([[ ${5:-} == --without-jalv ]] && echo no || echo yes)
uri=https://quorvale.com/plugins/brazzle
work=$(mktemp -d)
jack_pid=
cleanup() {
  [[ -n $jack_pid ]] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL  $*"; exit 1; }

# The bundle under test and the LV2 vocabulary; nothing installed in a home.
export LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
export HOME="$work/home"

# One error is the curve's, marked a list with a port property, the only mark hosts
# read for a parameter; any other error fails.
validation=$(lv2_validate "$bundle"/*.ttl 2>&1 || true)
errors=$(grep -c "^error:" <<<"$validation" || true)
if [[ $errors -ne 1 ]] || ! grep -A3 "^error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>" <<<"$validation" \
     | grep -q "saturator_3Atype"; then
  echo "$validation"
  fail "lv2_validate reports $errors errors"
fi
echo "ok    lv2_validate: $(grep '^Found' <<<"$validation"), the curve's list marking"

info=$(lv2info "$uri")
grep -qE "^\s*Class:\s+Distortion Plugin$" <<<"$info" || fail "lv2info does not file the plug-in under distortion"
grep -qE "^\s*Author:\s+Quorvale$" <<<"$info" || fail "lv2info names no maker"
! grep -q "E-mail" <<<"$info" || fail "lv2info shows an e-mail address: $(grep E-mail <<<"$info")"
echo "ok    lv2info: a distortion plug-in by Quorvale"

# The program names the plug-in gives its factory presets.
mkdir -p "$HOME/Music/Quorvale/Presets/Brazzle"
cp -r "$factory" "$HOME/Music/Quorvale/Presets/Brazzle/Factory"
"$render" --list-presets | sed -E 's/^ *[0-9]+ +//' | sort >"$work/programs"
rm -rf "$HOME/Music"
[[ $(wc -l <"$work/programs") -eq 21 ]] || fail "the renderer lists $(wc -l <"$work/programs") programs, not 21"

awk '/^[ \t]*Presets:/ { listing = 1; sub(/^[ \t]*Presets:[ \t]*/, ""); if ($0 != "") print; next }
     listing && /^[ \t]*$/ { exit }
     listing { sub(/^[ \t]+/, ""); print }' <<<"$info" | sort >"$work/lv2info-presets"
diff "$work/programs" "$work/lv2info-presets" || fail "lv2info lists other presets than the programs"
echo "ok    lv2info lists the 21 factory presets by program name"

# A preset chosen and a parameter set through lilv, against the renderer.
"$render" --output-dir "$work" >/dev/null
"$render" "$work/brazzle-demo-dry.wav" -o "$work/rendered.wav" --block 256 \
    --preset "$factory/Guitars/Crunch.xml" --set saturator:drive=12 --set saturator:type=LOG >/dev/null
"$lilv_host" "$bundle" --block 256 --list-presets --preset Guitars/Crunch \
    --set saturator_3Adrive=12 --set saturator_3Atype=4 \
    --input "$work/brazzle-demo-dry.wav" --compare "$work/rendered.wav" >"$work/lilv.txt" || { cat "$work/lilv.txt"; fail "lilv host"; }
grep -v '^preset ' "$work/lilv.txt"
sed -n 's/^preset //p' "$work/lilv.txt" | sort | diff "$work/programs" - || fail "lilv lists other presets than the programs"
echo "ok    lilv lists the 21 factory presets by program name"

[[ $with_jalv == yes ]] || exit 0

# jalv, on a JACK server of its own with the dummy backend.
export JACK_DEFAULT_SERVER="brazzle-check-$$"
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 50); do
  grep -q "dummy" "$work/jackd.log" 2>/dev/null && break
  sleep 0.1
done
sleep 1
{ sleep 2; echo presets; sleep 2; } | timeout 30 jalv -n brazzle-check "$uri" >"$work/jalv.txt" 2>&1 || true
grep -o "$uri:preset/[^ ]*" "$work/jalv.txt" | sort -u >"$work/jalv-presets"
[[ $(wc -l <"$work/jalv-presets") -eq 21 ]] || { cat "$work/jalv.txt"; fail "jalv lists $(wc -l <"$work/jalv-presets") presets, not 21"; }
echo "ok    jalv lists 21 presets"
