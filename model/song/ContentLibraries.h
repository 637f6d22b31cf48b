#pragma once

// The process-wide list of installed content libraries. The start-up of the song model scans
// them and its shut-down empties the list. This build installs no content libraries: the scan
// finds none and the list stays empty.

void ScanInstalledContentLibraries();
void ReleaseInstalledContentLibraries();
