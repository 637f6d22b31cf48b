#pragma once

// Whether the program runs as a plug-in inside a host: set once by the product's start-up (see
// gui/windows/ToolkitStartup.h), read by the views that behave differently in a host's editor
// window (the text field edits in a small window of its own there). False until set.

void SetRunsAsPlugin(bool runsAsPlugin);
bool RunsAsPlugin();
