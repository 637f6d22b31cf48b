#pragma once

// What the sample pages (the keyzone map, the sample list) take from a drag of files: the audio
// files among them, loaded one after the other into the song's selected sample. GUI thread
// only.

#include "base/text/String.h"

#include <vector>

class TDragContent;

// Whether the drag carries audio files: only a "File" drag, and only the paths whose names end in
// an audio file extension of the file handler (case ignored) count. With a list, the list is
// cleared and gets every counting path in the drag's order.
bool CollectDraggedAudioFiles(const TDragContent* content, std::vector<TString>* paths = nullptr);
// Loads a dropped audio file into the song's selected sample, before the next one is inserted;
// false (after the file handler or this told why) when it did not load.
bool LoadDroppedAudioFileIntoSelectedSample(const TString& path);
