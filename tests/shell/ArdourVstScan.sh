#!/usr/bin/env bash
# Installs the plug-in library the way scripts/install-plugin lays it out (~/.vst/Lumbo.so with
# ~/.vst/Lumbo.res beside it) under a temporary HOME, lets ardour's VST 2.4 scanner load it, and
# checks the scanner's exit code and what its cache says about the plug-in.
#   ArdourVstScan.sh <Lumbo.so> <resource folder>
set -euo pipefail
library=$1
resources=$2
home=$(mktemp -d "${TMPDIR:-/tmp}/lumbo-ardour-XXXXXX")
trap 'rm -rf "$home"' EXIT
install -d "$home/.vst/Lumbo.res"
install -m 0755 "$library" "$home/.vst/Lumbo.so"
cp -r "$resources/." "$home/.vst/Lumbo.res/"
HOME="$home" XDG_CONFIG_HOME="$home/config" LD_LIBRARY_PATH=/usr/lib/ardour7 \
  timeout 120 /usr/lib/ardour7/ardour-vst-scanner -f "$home/.vst/Lumbo.so" > "$home/scan.log" 2>&1 || {
  echo "the scanner failed:"; cat "$home/scan.log"; exit 1; }
cache=$(find "$home/.cache/ardour7/vst" -name '*.v2i' | head -1)
[ -n "$cache" ] || { echo "no scanner cache"; cat "$home/scan.log"; exit 1; }
for expected in 'id="1263288920"' 'name="Korvane Lumbo"' 'creator="Korvane"' 'n_inputs="2"' 'n_outputs="24"' \
                'n_midi_inputs="1"' 'n_midi_outputs="1"' 'is_instrument="1"' 'has_editor="0"'; do
  grep -q -- "$expected" "$cache" || { echo "the cache lacks $expected:"; cat "$cache"; exit 1; }
done
echo "ardour's scanner found: $(grep -o 'name="[^"]*"' "$cache")"
