#!/usr/bin/env bash
# Installs the plug-in library the way scripts/install-plugin lays it out (~/.vst/Lumbo.so with
# ~/.vst/Lumbo.res beside it) under a temporary HOME, lets ardour's VST 2.4 scanner load it, and
# checks the scanner's exit code and what its cache says about the plug-in.
#   ArdourVstScan.sh <Lumbo.so> <resource folder>
set -euo pipefail
library=$1
resources=$2
source "$(dirname "${BASH_SOURCE[0]}")/ArdourScanSupport.sh"
install -d "$home/.vst/Lumbo.res"
install -m 0755 "$library" "$home/.vst/Lumbo.so"
cp -r "$resources/." "$home/.vst/Lumbo.res/"
run_scanner ardour-vst-scanner "$home/.vst/Lumbo.so"
find_cache vst '*.v2i'
expect_in_cache 'id="1263288920"' 'name="Korvane Lumbo"' 'creator="Korvane"' 'n_inputs="2"' 'n_outputs="24"' \
                'n_midi_inputs="1"' 'n_midi_outputs="1"' 'is_instrument="1"' 'has_editor="1"'
echo "ardour's scanner found: $(grep -o 'name="[^"]*"' "$cache")"
