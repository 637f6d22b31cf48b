# The library layers and what each may use. This table is the one place that fixes the
# dependency direction: targets link exactly these, and the layer check (CheckLayers.cmake)
# fails the build on an include that reaches a layer not listed here (directly or through
# the layers it lists).
set(LUMBO_LAYERS base document formats dsp model documents player_common player_modulation player_voices player_base
    player_devices player_chains player_plugins player_phrases player_instrument player_song player_live player_routing
    player devices hosting audio_io app_events app_platform app_graphics app_keyboard app_windows app app_headless app_x11 scripting gui_skin gui_core gui_widgets gui
    views_prefs views_envelope_editor views_presets views_files views_common views_browser views_devices
    views_pattern views_phrase views_modulation views_application views_sample_editor views_instrument views shell)

# A layer lives in the top-level folder of its name, except those given here: the document
# files (saving, loading and upgrading documents of the model) sit beside the storage formats
# but are a layer of their own above the model. A layer's folder holds no other layer's files;
# a folder nested in another layer's belongs to the nested layer alone.
set(LUMBO_LAYER_DIR_documents formats/documents)
# The player's own sub-layers, bottom-up: the helpers and the voice context that all its parts
# share (common), then the voices' modulation, which reads the song only through that context.
set(LUMBO_LAYER_DIR_player_common player/common)
set(LUMBO_LAYER_DIR_player_modulation player/modulation)
# The voices (note columns, sample voices, samples and split maps) above the modulation: they
# read the song, the engine and their instrument only through the voice context and the
# voice-side views (note column context, owner and track; voice instrument).
set(LUMBO_LAYER_DIR_player_voices player/voices)
# The files at player/'s root with the sockets and OSC (net/) and the transport sync (sync/): the
# engine as the song side sees it (TPlayerSongEngine), the live note input as the song side plays
# through it (TPlayerNoteInput), the published transport records, the player's slots and the
# outside libraries' loaders; nothing of them knows the song.
set(LUMBO_LAYER_DIR_player_base player)
# The song side, bottom-up, one layer per folder. Each reads what lies above it only through a
# small context declared at or below it, which the playing song implements (or the part above
# that owns it): the audio settings devices are made for (devices); the device base, the chains,
# their mixers and the device factory, which read the song through TPlayerChainSongContext and an
# instrument's sample chain its generator through TPlayerSampleChainOwner (chains); the hosted
# plug-ins' devices (plugins); an instrument's phrases, their scripts and key map, through
# TPlayerPhraseSongContext and their generator through TPlayerPhraseOwner (phrases); the
# instrument and its generators, through TPlayerInstrumentSongContext (instrument); the playing
# song with its tracks, patterns, pools, mappers and recording (song); the live note input
# (live); the routing devices, which address other tracks and read the song itself (routing). The
# phrases sit below the instrument, not above it: the instrument's phrase generator makes and
# holds its phrases and their map. The engine (player/engine) sits on top of them all as the layer
# `player`, the one the layers above name; it builds and drives the song, which reaches it only
# through TPlayerSongEngine.
set(LUMBO_LAYER_DIR_player_devices player/devices)
set(LUMBO_LAYER_DIR_player_chains player/chains)
set(LUMBO_LAYER_DIR_player_plugins player/plugins)
set(LUMBO_LAYER_DIR_player_phrases player/phrases)
set(LUMBO_LAYER_DIR_player_instrument player/instrument)
set(LUMBO_LAYER_DIR_player_song player/song)
set(LUMBO_LAYER_DIR_player_live player/live)
set(LUMBO_LAYER_DIR_player_routing player/routing)
set(LUMBO_LAYER_DIR_player player/engine)
# The application framework's sub-layers, bottom-up: the application events with their listener
# and queue; the platform's interfaces (screen, message pump, host run loop, system clipboard,
# the windowing back end); the graphics (surfaces, renderer, bitmaps, fonts, text, textures, the
# graph port); the keyboard's keys, codes, bindings and name tables; the window tree with its
# routing, redraw, mouse and key events and cursor. The rest of app/ (application/,
# clipboard/, services/) sits above them, and the X11 back end on top of all: only it (with
# shell/ and the tests) includes the X11 headers.
set(LUMBO_LAYER_DIR_app_events app/events)
set(LUMBO_LAYER_DIR_app_platform app/platform)
set(LUMBO_LAYER_DIR_app_graphics app/graphics)
set(LUMBO_LAYER_DIR_app_keyboard app/keyboard)
set(LUMBO_LAYER_DIR_app_windows app/windows)
set(LUMBO_LAYER_DIR_app_x11 app/platform/x11)
# The headless back end beside it: memory surfaces, no window system.
set(LUMBO_LAYER_DIR_app_headless app/platform/headless)
# The toolkit's sub-layers, bottom-up: the skin (colours, looks, drawing routines), the core (the
# view tree, event target, input state, layout, the view window with its mouse and key
# handlers), the widgets (the text field among them). The rest of gui/ sits above them: the
# composite windows (dialogs, message boxes, notification and tooltip windows, chrome, the
# Markdown views, the wrapped text) and the toolkit start-up.
set(LUMBO_LAYER_DIR_gui_skin gui/skin)
set(LUMBO_LAYER_DIR_gui_core gui/core)
set(LUMBO_LAYER_DIR_gui_widgets gui/widgets)

# The only layers whose files include X11 headers (besides the tests and benchmarks): the back
# end and the shell, which embeds the editor in the host's window.
set(LUMBO_X11_LAYERS app_x11 shell)

# Inside every layer the folders include each other one way only: the layer check refuses a
# circle between two folders of one layer, directly or through others of the same layer, and
# names the include that closes it. A layer listed here has not got its own folder order yet and
# is left out of that check until it has (none is left). A unit below is a group of folders the
# check takes as one, for pieces that are one thing split into folders.
set(LUMBO_FOLDER_ORDER_PENDING "")
# The model's folders, bottom-up: the model's own folder (the shared types and the song context,
# TSongContext, through which every part below the song reads and steers it); hooks (the
# interfaces the layers above fill: engine, audio and MIDI devices, document files, file
# handlers; and what the editors reach them through: the door, Door.h, the engine's seven narrow
# interfaces for the editors, EditorEngine.h, which the player engine implements beside the
# model's engine hook, and the device layer's settings, AudioDeviceSettings.h); prefs;
# devices (the device base, chains, parameters, envelopes, hosted plug-ins,
# routing, sends and presets, with the native kinds in its sub-folders); modulation (the sample
# modulation devices and sets); tracks (the sequencer, group, send and master tracks with their
# effect chains and mixers; they reach the song, its patterns and instruments through
# TTrackSongContext, tracks/TrackSongContext.h); pattern (lines, patterns, the pool, the
# sequence, automation; the song through TPatternSongContext, pattern/PatternSongContext.h);
# phrase (the phrases, their generator and scripts; their instrument through
# TPhraseInstrumentContext, phrase/PhraseInstrumentContext.h); instrument (the instrument, its
# generators, samples, keyzones, sample chains and mappings, and the modulation sets' own code
# that reaches their instrument); song (the song, which implements those contexts, and the parts
# it holds: its MIDI and OSC mappers, recording and song time, which read it through
# TSongPartsContext, song/SongPartsContext.h); on top of them the meta devices (devices/meta), which
# address the devices of other tracks and instruments, and the sample editing operations. The
# few accessors of a lower part that name the song or the instrument themselves (the tracks'
# and pattern tracks' Song(), for the layers above) are declared below and defined beside the
# song, in song/KorvaneSong.cpp.
# The system base's folders, bottom-up: core (counted and weak pointers, the critical section,
# the framework allocator's interface, the log's entry point); math and vector; text (strings,
# encodings, number formatting, readable exceptions); globals (the global storages and
# per-instance singletons); platform, values, system (the clock, the operating system, random
# seeds, 8-bit system text); threads; files (paths, folders, the file stream, the announcement
# of changed folders); instance (the per-instance system globals and their callback lists);
# folders, log, crash, process, desktop; memory (the allocator, its emergency reserve and pools);
# startup on top. Three functions are declared below and defined above, where what they need
# lives: the allocator (core/Memory.h, built in memory/ with the reserve's low-memory warning),
# the log's entry point (core/LogEntry.h, built beside TLog in log/) and the announcement of
# changed folders (files/FolderChanges.h, built in folders/ with the lists the instance holds);
# the fatal termination of threads/ThreadEvent.h is built beside the emergency exit in crash/.
set(LUMBO_FOLDER_UNITS
    # A view holds its size policy and a laid-out view is a view: the view tree and its layout
    # are one piece, its folder only keeps the layout's files together.
    "gui/core+gui/core/layout"
    # A scroller hands the wheel to a list under the pointer that can still scroll, and a list
    # scrolls with the scroll bars: scrolling and lists are one piece.
    "gui/widgets/lists+gui/widgets/scrolling"
    # The scripting engine opens the Lua binding layer in every state it makes, and a bound object
    # keeps its reference in its engine's main state and calls into Lua through the engine's
    # traceback handler: the engine and its bindings are one piece.
    "scripting/engine+scripting/lua"
    # The scripting tool application loads and runs the tools, and a running tool asks its
    # application to rebuild the MIDI mappings and file import hooks it registered: the tools and
    # their application are one piece.
    "scripting/app+scripting/tools")

set(LUMBO_LAYER_DEPS_base "")
set(LUMBO_LAYER_DEPS_document base)
set(LUMBO_LAYER_DEPS_formats document)
set(LUMBO_LAYER_DEPS_model formats dsp)
set(LUMBO_LAYER_DEPS_dsp document base)
set(LUMBO_LAYER_DEPS_documents model)
set(LUMBO_LAYER_DEPS_player_common base model dsp)
set(LUMBO_LAYER_DEPS_player_modulation player_common model dsp)
set(LUMBO_LAYER_DEPS_player_voices player_modulation model dsp)
set(LUMBO_LAYER_DEPS_player_base player_common model dsp)
set(LUMBO_LAYER_DEPS_player_devices player_base model)
set(LUMBO_LAYER_DEPS_player_chains player_devices player_voices model dsp)
set(LUMBO_LAYER_DEPS_player_plugins player_chains)
set(LUMBO_LAYER_DEPS_player_phrases player_chains)
set(LUMBO_LAYER_DEPS_player_instrument player_plugins player_phrases)
set(LUMBO_LAYER_DEPS_player_song player_instrument)
set(LUMBO_LAYER_DEPS_player_live player_song)
set(LUMBO_LAYER_DEPS_player_routing player_song)
set(LUMBO_LAYER_DEPS_player player_live player_routing documents model dsp)
set(LUMBO_LAYER_DEPS_devices player)
set(LUMBO_LAYER_DEPS_hosting player)
# The audio and MIDI device managers show the editors narrow interfaces of their own, which they
# implement: the current audio device (audio/CurrentAudioDevice.h) and the MIDI output ports,
# monitor taps and input router (midi/MidiPorts.h).
set(LUMBO_LAYER_DEPS_audio_io player)
set(LUMBO_LAYER_DEPS_scripting model app)
set(LUMBO_LAYER_DEPS_app_events document)
set(LUMBO_LAYER_DEPS_app_platform app_events)
set(LUMBO_LAYER_DEPS_app_graphics app_platform)
set(LUMBO_LAYER_DEPS_app_keyboard app_graphics)
set(LUMBO_LAYER_DEPS_app_windows app_keyboard)
set(LUMBO_LAYER_DEPS_app app_windows)
set(LUMBO_LAYER_DEPS_app_headless app)
set(LUMBO_LAYER_DEPS_app_x11 app)
set(LUMBO_LAYER_DEPS_gui_skin app document dsp)
set(LUMBO_LAYER_DEPS_gui_core gui_skin)
set(LUMBO_LAYER_DEPS_gui_widgets gui_core)
set(LUMBO_LAYER_DEPS_gui gui_widgets)
# The shell wires the player to the editor: it makes the engine, fills the model's hooks and opens
# the editor's doors (shell/editor/EditorDoors.h: to the instance's engine, device layer, audio
# and MIDI device managers, live note input and file handler), which it hands to the editor frame
# and the disk browser, and to every instance's file handler and device view factory, which the
# API start-up's creators make.
set(LUMBO_LAYER_DEPS_shell views player app_x11)

# The editor's sub-layers, bottom-up. Each area of views/ is a layer of its own and uses only
# the areas below it; an area that must steer one above it does so through a small interface
# declared below and filled above (the page switcher of views/common that the editor frame
# implements, the device-view host beside the device panel base that the chain views
# implement). First the areas that need nothing of the others: the preferences (with the
# views' slot table and the editor's doors, prefs/EditorDoors.h, which the shell fills and every
# area below the frame takes from its container), the envelope editor, the preset chooser, the
# file handler. Then what
# several editors share (views/common: the piano and computer keyboard, identicons, mixer
# meters, comments and sample file dialogs, track pop-up, key-binding hints, the sample device
# chain rows, the parameter-edit hook, the page switcher and the application's audio clipboard
# as the model's sample operations reach it); the disk browser; the device views (their
# folders mirror the engine's: devices/ for the native kinds, player/routing for routing,
# player/chains for the mixers; the panel base at the folder's root, the chain views in chain/
# and the creator tables in registry/ on top of the panels); the pattern drawing, the phrase
# editor, the modulation editors; the song views' application class; the sample editor's views
# (its operations are document edits in model/sample_editing, which the wave view serves as
# their display); the instrument editor (with its MIDI monitors in views/instrument/midi/, which
# name messages through audio_io/midi/MidiMessageNames.h). The rest of views/ (the editor frame and the hosted
# plug-ins' views) sits on top of them all.
set(LUMBO_LAYER_DIR_views_prefs views/prefs)
set(LUMBO_LAYER_DIR_views_envelope_editor views/envelope_editor)
set(LUMBO_LAYER_DIR_views_presets views/presets)
set(LUMBO_LAYER_DIR_views_files views/files)
set(LUMBO_LAYER_DIR_views_common views/common)
set(LUMBO_LAYER_DIR_views_browser views/browser)
set(LUMBO_LAYER_DIR_views_devices views/devices)
set(LUMBO_LAYER_DIR_views_pattern views/pattern)
set(LUMBO_LAYER_DIR_views_phrase views/phrase)
set(LUMBO_LAYER_DIR_views_modulation views/modulation)
set(LUMBO_LAYER_DIR_views_application views/application)
set(LUMBO_LAYER_DIR_views_sample_editor views/sample_editor)
set(LUMBO_LAYER_DIR_views_instrument views/instrument)
# The editor reaches the player's and the devices' services only through narrow interfaces of the
# layers below it, by the doors it is handed (views/prefs/EditorDoors.h: the engine's timing, play
# positions, preview notes, phrase audition, modulation curves, load and tuning of
# model/hooks/EditorEngine.h, the live note input, the device layer's settings, the current audio
# device, the MIDI ports, the file handler), never through their globals; the sample chain render
# is a hook of model/hooks that the shell fills and the model calls; the player is sealed
# (LUMBO_SEALED_LAYERS), so that no views layer reaches it through the native devices, the plug-in
# host or the audio and MIDI layer, which are built on it.
set(LUMBO_LAYER_DEPS_views_prefs gui documents devices hosting audio_io scripting)
set(LUMBO_LAYER_DEPS_views_envelope_editor views_prefs)
set(LUMBO_LAYER_DEPS_views_presets views_envelope_editor)
set(LUMBO_LAYER_DEPS_views_files views_presets)
set(LUMBO_LAYER_DEPS_views_common views_files)
set(LUMBO_LAYER_DEPS_views_browser views_common)
set(LUMBO_LAYER_DEPS_views_devices views_browser)
set(LUMBO_LAYER_DEPS_views_pattern views_devices)
set(LUMBO_LAYER_DEPS_views_phrase views_pattern)
set(LUMBO_LAYER_DEPS_views_modulation views_phrase)
set(LUMBO_LAYER_DEPS_views_application views_modulation)
set(LUMBO_LAYER_DEPS_views_sample_editor views_application)
set(LUMBO_LAYER_DEPS_views_instrument views_sample_editor)
set(LUMBO_LAYER_DEPS_views views_instrument)
# The folders inside every views layer include each other one way only, like every other
# layer's: the device views' panel base, graphs, panels, chain views and registry; the
# instrument editor's pages and panes; the frame and the hosted plug-ins' views.
list(REMOVE_ITEM LUMBO_FOLDER_ORDER_PENDING views)
# Inside every folder the files include each other one way only as well: a header and the
# source of its name are one file here, and the layer check refuses a circle of them, directly or
# through other files of the folder, and names the include that closes it. Where a lower file must
# reach or steer a higher one it does so through a small interface or callback it declares and the
# higher one fills (the disk browser's lists and their panel, the effects mixer's list, rows and
# slots and their mixer, the keyzone page's zone editor and properties strip and their page, the
# envelope view's host, the sample markers' host, the sample editor strips' host, the phrase
# renderer's and line numbers' owners, the phrase editor parts' and key map boxes' hosts, the
# modulation rows' menu opener; a device's link to its chain, an instrument's parts that its
# generators read, a macro's owner; a sample voice's note column, the plug-in engine's MIDI output
# queue, a scrolled content's scroller, a VST2 plug-in's callback routing below its back end),
# or the function lives beside the data it reads (the key-binding tables beside the operations they
# run, the preset chooser's dialog opener, the song views' editor frame, the file handler's
# sample-loaded command, a device's timed parameter commands, the phrase program commands beside
# the phrase generator, the socket event commands beside their server, the application's posted
# requests beside its commands, a plug-in back end's folder search beside the host it reports to,
# the commands' memory beside the command pools, a text field's floating edit beside its window).
# The windows and graphics and the plug-in faces the same way: a software surface's pixel clip that
# its renderer reads, the key state's device reader that the keyboard handler hands in, the
# texts a VST2 effect and its host exchange below the effect and its editor (a class of its own);
# the X11 window system's members that make and read its windows beside the window, its pump
# beside the event translation, the graph port's preference load beside the port and the UI
# scale's reads of its preference above both, a native window's calls to the window it serves
# above both, a hosted VST3 plug-in's editor choice beside its least editor and its making beside
# the plug-in, the VST3 shell's release beside its count of instances and its members that reach
# its editor view beside the view.
# In document/ the node includes none of its subclasses: its document-list members have a source of
# their own above the list, its root and the naming of the root's maneuver are defined beside the
# root, as are the undo chain's undo and redo; a restorable state's chain is defined beside the
# chain, and the framework's start-up above every registry it makes. In model/pattern an envelope
# and an automation ask their holder for their indices beside the holder; a slot's place among the
# patterns of its pool, the automation cache's answers from its slot and the sequence's changes
# that reach the pool have sources of their own above the pool.
# In player/modulation a processor's reads of its voice's state are defined beside that state; in
# player/engine the engine's construction and the settings that reach the parts it owns have a
# source of their own, a mixing thread's passes and loop are defined beside the engine mixer. In
# model/instrument the parts of an instrument read what holds them through sources of their own
# above it (a mapping's targets, a sample's, a sample chain's, a split map's and a plug-in
# generator's reads of their generator and instrument), a sample's making beside its data, a
# macro's constructor beside its value converter, a split map's preset load and save beside its
# preset files, and FindOwningInstrument is declared apart from the instrument.
# The check covers every folder of every layer, a new one included; a folder listed here would
# still hold circles of files and be left out until those are broken (none is left).
set(LUMBO_FILE_ORDER_PENDING_FOLDERS "")
# Files named together in LUMBO_FILE_ORDER_PENDING (joined by "+") count as one file until their
# circle is broken.
# The playing song's parts read it, and a track's players their track, through contexts that the
# song and the track implement, as the song side's lower layers do (see above): the pattern pool,
# its patterns and their tracks, automation and envelopes and the sequence through
# TPlayerPatternSongContext, the record manager through TPlayerRecordSongContext, the song time
# through TPlayerSongTimeContext, a track through TPlayerTrackSongContext, its players through
# TPlayerTrackPlayersSongContext (the plug-in device player through TPlayerPluginDeviceSongContext)
# and their track through TPlayerColumnPlayerTrack, the OSC server its mapper through
# TPlayerOscMessageTarget; a pattern track's alias is resolved beside the pool's patterns, the
# line processor's reads of its song sit with its effects, a pool's line command is defined beside
# the pool and a column player drops its waiting commands beside its phrase work. No circle of
# files is left in player/song.
set(LUMBO_FILE_ORDER_PENDING)

# The layers that a layer reaches only by naming them among its own uses, never through a layer
# it uses: what is built on a sealed layer hands on its own interfaces, not the sealed one's.
set(LUMBO_SEALED_LAYERS player)

# Every layer a layer may reach, itself included.
function(lumbo_layer_closure layer out_var)
  set(result ${layer})
  set(direct ${LUMBO_LAYER_DEPS_${layer}})
  set(queue ${direct})
  while(queue)
    list(POP_FRONT queue next)
    if(next IN_LIST LUMBO_SEALED_LAYERS AND NOT next IN_LIST direct)
      continue()
    endif()
    if(NOT next IN_LIST result)
      list(APPEND result ${next})
      list(APPEND queue ${LUMBO_LAYER_DEPS_${next}})
    endif()
  endwhile()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The folder of a layer, relative to the source (and tests, bench) root.
function(lumbo_layer_dir layer out_var)
  if(DEFINED LUMBO_LAYER_DIR_${layer})
    set(${out_var} ${LUMBO_LAYER_DIR_${layer}} PARENT_SCOPE)
  else()
    set(${out_var} ${layer} PARENT_SCOPE)
  endif()
endfunction()

# The folders of the layers nested inside the layer's folder.
function(lumbo_nested_layer_dirs layer out_var)
  lumbo_layer_dir(${layer} own)
  set(result "")
  foreach(other IN LISTS LUMBO_LAYERS)
    lumbo_layer_dir(${other} dir)
    string(FIND "${dir}" "${own}/" position)
    if(NOT other STREQUAL layer AND position EQUAL 0)
      list(APPEND result ${dir})
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
