#pragma once

// The one FreeType library of the process, shared by every instance's fonts. The windowing
// start-up makes it; until then the first font makes it (once, behind a guard). The
// finalisation of the last instance shuts it down, after which fonts release no faces (the
// library freed them).
//
// GUI thread only, apart from the once-guard.

struct FT_LibraryRec_;

FT_LibraryRec_* FreetypeLibrary();
// False before the first FreetypeLibrary and after ShutDownFreetypeLibrary.
bool IsFreetypeLibraryAlive();
void ShutDownFreetypeLibrary();
