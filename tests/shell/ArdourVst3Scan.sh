#!/usr/bin/env bash
# Installs the VST3 bundle the way scripts/install-plugin lays it out (~/.vst3/Lumbo.vst3) under
# a temporary HOME, lets ardour's VST3 scanner load it, and checks the scanner's exit code and
# what its cache says about the plug-in.
#   ArdourVst3Scan.sh <Lumbo.vst3 folder of the build>
set -euo pipefail
bundle=$1
source "$(dirname "${BASH_SOURCE[0]}")/ArdourScanSupport.sh"
install -d "$home/.vst3"
cp -r "$bundle" "$home/.vst3/Lumbo.vst3"
run_scanner ardour-vst3-scanner "$home/.vst3/Lumbo.vst3"
find_cache . '*.v3i'
expect_in_cache 'uid="5653544B4C42586B6F7276616E65206C"' 'name="Korvane Lumbo"' 'vendor="Korvane"' \
                'category="Instrument|Sampler"' 'version="1.4.4"' 'n_inputs="2"' 'n_outputs="24"' \
                'n_midi_inputs="1"' 'n_midi_outputs="1"'
[ "$(grep -c '<VST3Info' "$cache")" = 1 ] || { echo "the cache names more or fewer than one plug-in:"; cat "$cache"; exit 1; }
echo "ardour's scanner found: $(grep -o 'name="[^"]*"' "$cache" | head -1)"
