-- Run by ardour7-lua for ArdourEditorEdit.sh: a session with one MIDI track and the installed
-- plug-in on it, saved. LUMBO_SESSION: the session folder; LUMBO_FORMAT: LXVST or VST3.
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local session = create_session(os.getenv("LUMBO_SESSION"), "edit", 48000)
assert(session, "no session")
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local tracks = session:new_midi_track(midi, audio, true, ARDOUR.PluginInfo(), nil, nil, 1, "Track",
                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local plugin = ARDOUR.LuaAPI.new_plugin(session, "Korvane Lumbo", ARDOUR.PluginType[os.getenv("LUMBO_FORMAT")], "")
assert(not plugin:isnil(), "ardour knows no Korvane Lumbo")
assert(tracks:front():add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not added")
session:save_state("", false, false, false, false, false)
print("session saved")
close_session()
