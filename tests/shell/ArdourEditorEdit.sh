#!/usr/bin/env bash
# An edit in the plug-in's editor makes Ardour's session modified: under a temporary HOME and
# X server, ardour7-lua makes a session with the installed plug-in on a MIDI track, Ardour opens
# it on its dummy backend, the plug-in's window is opened from the mixer strip, the session is
# saved (the title loses its asterisk), a click on the editor's transpose arrow edits the
# instance, and then the title carries the asterisk and Quit asks about the unsaved session.
# In VST 2.4, with the shell's concurrency test program given, the session is saved during
# preset steps too: Ardour asks for the state on its GUI thread while its editor thread steps
# between two user presets of many device chains (the program's host threads case writes them);
# Ardour lives through it and the last save leaves the session unmodified.
#   ArdourEditorEdit.sh vst <Lumbo.so> <resource folder> [<lumbo_shell_concurrency_tests>]
#   ArdourEditorEdit.sh vst3 <Lumbo.vst3 folder of the build>
# LUMBO_ARDOUR_CHAINS (the presets' device chains, 600) and LUMBO_ARDOUR_SAVES (the saves during
# steps, 6) size that part.
# With LUMBO_SHOT=<file.png> set, a failing check leaves a picture of the X screen there.
set -euo pipefail
format=$1
source "$(dirname "${BASH_SOURCE[0]}")/ArdourScanSupport.sh"
# Ardour takes a scanner's cache only when it is newer than the plug-in file: installed and
# scanned within one second, the plug-in would count as not scanned.
backdate() { find "$1" -exec touch -d '1 minute ago' {} +; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "$format" = vst ]; then
  install -d "$home/.vst/Lumbo.res"
  install -m 0755 "$2" "$home/.vst/Lumbo.so"
  cp -r "$3/." "$home/.vst/Lumbo.res/"
  backdate "$home/.vst"
  run_scanner ardour-vst-scanner "$home/.vst/Lumbo.so"
  lua_format=LXVST window_suffix="[VST]"
  heavy_presets=${4:-}
  if [ -n "$heavy_presets" ]; then
    # Written before the case's run, which is judged by the program's own test.
    presets="$home/Documents/Korvane/User Library/Instruments"
    LUMBO_HOST_THREADS_CHAINS=${LUMBO_ARDOUR_CHAINS:-600} LUMBO_HOST_THREADS_SECONDS=1 \
      LUMBO_HOST_THREADS_PRESETS_TO="$presets" HOME="$home/presets-home" \
      timeout 300 "$heavy_presets" --gtest_filter='*HostThreadsDeathTest*/Vst2' > "$home/presets.log" 2>&1 || true
    [ "$(find "$presets" -name '*.xkvi' 2>/dev/null | wc -l)" = 2 ] || {
      echo "the heavy presets were not written:"; tail -20 "$home/presets.log"; exit 1; }
  fi
else
  install -d "$home/.vst3"
  cp -r "$2" "$home/.vst3/Lumbo.vst3"
  backdate "$home/.vst3"
  run_scanner ardour-vst3-scanner "$home/.vst3/Lumbo.vst3"
  lua_format=VST3 window_suffix="[VST3]"
fi

# Ardour's settings: the dummy backend started at once, the plug-in folders, a known first run,
# the main window at the screen's corner.
install -d "$home/config/ardour7"
touch "$home/config/ardour7/.a7"
sed -e "s#@VST3@#$home/.vst3#" -e "s#@VST@#$home/.vst#" -e "s#@HOME@#$home#" "$here/ArdourConfig.xml" \
  > "$home/config/ardour7/config"
cat > "$home/config/ardour7/instant.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <Main x="0" y="0" w="1348" h="713" current-tab="mixer"/>
</instant>
XML

export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
  XDG_STATE_HOME="$home/.local/state"
LUMBO_SESSION="$home/session" LUMBO_FORMAT=$lua_format timeout 120 ardour7-lua "$here/ArdourSession.lua" \
  > "$home/lua.log" 2>&1 || { echo "ardour7-lua failed:"; cat "$home/lua.log"; exit 1; }

# The X server picks a free display and names it.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp > "$home/xvfb.log" 2>&1 &
xvfb=$!
ardour=
finish() {
  [ -z "$ardour" ] || kill -9 "$ardour" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap finish EXIT
read -r -t 30 -u "$display_fd" display || { echo "Xvfb did not start:"; cat "$home/xvfb.log"; exit 1; }
export DISPLAY=":$display"

fail() {
  if [ -n "${LUMBO_SHOT:-}" ]; then
    timeout 20 ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$LUMBO_SHOT" || true
  fi
  echo "$1"
  echo "--- ardour's output:"
  tail -40 "$home/ardour.log"
  exit 1
}
# wait_for <seconds> <command...>: runs the command every fifth of a second until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
title_is() { [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$1" ]; }
# Until the main window shows, Return answers Ardour's notice that the session was made on
# another engine device (ardour7-lua's).
main_open() {
  main=$(window_named '^\*?edit - Ardour$')
  [ -n "$main" ] || { xdotool key Return 2>/dev/null || true; return 1; }
}
plugin_open() { plugin=$(window_named "Korvane Lumbo .*\\$window_suffix\$"); [ -n "$plugin" ]; }
unsaved_asked() { [ -n "$(window_named '^Unsaved Session$')" ]; }

/usr/bin/ardour -n -a "$home/session/edit.ardour" > "$home/ardour.log" 2>&1 &
ardour=$!
wait_for 90 main_open || fail "ardour's window did not open"
# The "Mix" button shows the mixer, whose strip's first processor is the plug-in: a double
# click there opens its window.
open_plugin() {
  xdotool mousemove --sync 1326 73 click 1
  sleep 0.5
  xdotool mousemove --sync 340 195 click --repeat 2 --delay 80 1
  sleep 0.5
  plugin_open
}
wait_for 30 open_plugin || fail "the plug-in's window did not open"
xdotool key --window "$main" ctrl+s
wait_for 30 title_is "edit - Ardour" || fail "the saved session is modified: $(xdotool getwindowname "$main")"
echo "saved: $(xdotool getwindowname "$main")"
if [ -n "${heavy_presets:-}" ]; then
  # The wheel on the preset name of the editor's compact bar (where Ardour places the plug-in's
  # window on this screen) steps to the next user preset; the save comes while the step
  # replaces the instrument.
  preset_x=230 preset_y=157
  init_session=$(stat -c %s "$home/session/edit.ardour") largest_session=0
  for save in $(seq "${LUMBO_ARDOUR_SAVES:-6}"); do
    xdotool mousemove --sync "$preset_x" "$preset_y" click 5
    sleep 0.3
    xdotool key --window "$main" ctrl+s
    sleep 0.5
    kill -0 "$ardour" 2>/dev/null || fail "ardour died at the save during preset step $save"
    largest_session=$(stat -c %s "$home/session/edit.ardour" | awk -v seen="$largest_session" '{ print ($1 > seen ? $1 : seen) }')
  done
  wait_for 60 title_is "edit - Ardour" || fail "the last save left the session modified: $(xdotool getwindowname "$main")"
  kill -0 "$ardour" 2>/dev/null || fail "ardour died after the saves during preset steps"
  # A save held a user preset's state (its chains make the session a few kilobytes larger than
  # with the Init instrument; the steps go round the two presets and Init).
  [ "$largest_session" -gt $((init_session + 2000)) ] ||
    fail "the saves during preset steps saved no preset's state ($largest_session bytes, $init_session with Init)"
  echo "saved during ${LUMBO_ARDOUR_SAVES:-6} preset steps"
fi
# The transpose field's up arrow in the editor's compact bar, where Ardour places the plug-in's
# window on this screen; the click is repeated until the instance has drawn its bar and took it.
edit() { xdotool mousemove --sync 719 176 click 1; sleep 0.5; title_is "*edit - Ardour"; }
wait_for 30 edit || fail "the edit left the session unmodified: $(xdotool getwindowname "$main")"
echo "edited: $(xdotool getwindowname "$main")"
xdotool key --window "$main" ctrl+q
wait_for 30 unsaved_asked || fail "Quit did not ask about the unsaved session"
echo "Quit asks to save the session"
