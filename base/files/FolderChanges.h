#pragma once

// Announcements of changed folders. Every operation of the system base that changes the file
// system names the folder whose content changed; the disk browser and the preset caches
// listen. Folders registered as ignored (the instance's temporary folder) and everything
// inside them are never announced.
//
// The lists live in the current instance's system globals; without system globals nothing
// is registered and nothing announced. Listeners are registered from the GUI thread, while
// announcements come from whichever thread changed the files (file threads save and delete
// too), so the lists are guarded by one recursive lock. Listeners are called in registration
// order on the announcing thread while that lock is held, so that once
// RemoveFolderChangeListener has returned the listener is never called again; a listener may
// add or remove listeners, but it should only take note of the change (post a command) and
// must never wait for another thread.
//
// Declared here, beside the file operations that announce, and defined with the lists in
// base/folders/FolderChanges.cpp, above the instance's system globals that hold them.

#include <cstdint>

class TDirectory;
class TString;

using TFolderChangeFunction = void (*)(void* context, const TString& path);

void AddFolderChangeListener(TFolderChangeFunction function, void* context, uintptr_t tag);
// Removes the first listener with this context and tag; nothing when there is none.
void RemoveFolderChangeListener(void* context, uintptr_t tag);

void AddIgnoredFolder(const TDirectory& folder);

// Calls every listener with the folder's path, unless the folder is an ignored one or lies
// inside one. An empty folder is announced like any other (callers that have no folder pass
// none).
void NotifyFolderChanged(const TDirectory& folder);
