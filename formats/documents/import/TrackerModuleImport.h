#pragma once

// The one entry for tracker modules that the file handler's module song reader calls, with the
// song file type its detector gave: 0 Amiga MOD, 1 FastTracker 2 XM, 2 Impulse Tracker IT.
// Each type's importer makes the song and installs it (or reports why not) itself, its last
// steps those of TrackerModuleSongBuild.h.
//
//   TFileHandler::SetFormatReader(TFileHandler::kReaderModuleSong,
//                                 [](const TDirectory& folder, const TString& fileName, int type, bool) {
//                                   return ImportTrackerModule(folder, fileName, type);
//                                 });
//
// A new module format adds its importer to the table in TrackerModuleImport.cpp.

#include "base/files/Directory.h"
#include "base/text/String.h"

// The importer of the type, false when a song was not installed. A type without an importer
// is reported as a file type that cannot be loaded.
bool ImportTrackerModule(const TDirectory& folder, const TString& fileName, int type);

// Whether the type has an importer.
bool HasTrackerModuleImporter(int type);
