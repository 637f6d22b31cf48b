#pragma once

// The editor's doors for views under test: the shell's own (shell/editor/EditorDoors.h), each
// opening what the instance has registered at the moment it is opened, so that a test's fake
// engine (TFakePlayerEngine, TEngineTimingHook), its device layer, its audio and MIDI device
// managers and its live note input are found whenever they come, as the product's views find
// the instance's.

#include "shell/editor/EditorDoors.h"

inline TEditorDoors RegisteredEditorDoors() { return InstanceEditorDoors(); }
