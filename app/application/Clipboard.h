#pragma once

// The process-wide switch of the clipboard exchange: on, the program's own text content goes
// to the system clipboard in the program's private format; off (the plug-in's choice, set by
// its API start-up), as plain Unicode text that every other program reads. Any thread may read
// it; it is set during start-up.

void SetClipboardUsesPrivateFormat(bool on);
bool ClipboardUsesPrivateFormat();
