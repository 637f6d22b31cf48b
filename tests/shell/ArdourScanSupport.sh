# Sourced by ArdourVstScan.sh and ArdourVst3Scan.sh: a temporary HOME that goes at the end, one
# of ardour's scanners run there on the installed plug-in, and checks of the cache it writes.
home=$(mktemp -d "${TMPDIR:-/tmp}/lumbo-ardour-XXXXXX")
trap 'rm -rf "$home"' EXIT

# run_scanner <scanner> <plug-in path>: a failing scanner ends the check with its output.
run_scanner() {
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" LD_LIBRARY_PATH=/usr/lib/ardour7 \
    timeout 120 "/usr/lib/ardour7/$1" -f "$2" > "$home/scan.log" 2>&1 || {
    echo "the scanner failed:"; cat "$home/scan.log"; exit 1; }
}

# find_cache <folder below ~/.cache/ardour7> <file pattern>: sets cache to the first match.
find_cache() {
  cache=$(find "$home/.cache/ardour7/$1" -name "$2" | head -1)
  [ -n "$cache" ] || { echo "no scanner cache"; cat "$home/scan.log"; exit 1; }
}

# expect_in_cache <text>...: every text occurs in the cache.
expect_in_cache() {
  local expected
  for expected in "$@"; do
    grep -q -- "$expected" "$cache" || { echo "the cache lacks $expected:"; cat "$cache"; exit 1; }
  done
}
