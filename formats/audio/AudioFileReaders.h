#pragma once

// The readers of audio files, chosen by the file's name: each format derives from TAudioFile
// (AudioFile.h), which knows none of them, and this table offers a file to them in a fixed
// order.

#include "base/core/Ptr.h"
#include "base/files/File.h"
#include "base/text/String.h"
#include "formats/audio/AudioFile.h"

#include <cstdint>
#include <vector>

// Tries the readers whose patterns match the name, in their fixed order. A reader's
// TReadableException becomes the error text and the next reader is tried; other exceptions
// pass through. False with "The specified file is not a valid audio file!" when no pattern
// matched, else with the text of the last reader tried.
// With `memory`, the file's bytes are those (the path only names the file, and its name chooses
// the readers); only for names that AudioFileReadsFromMemory accepts. A path that names no
// regular file (IsSpecialFile) is offered to no reader: false with NoRegularFileText.
bool OpenAudioFileForReading(const TString& path, TPtr<TAudioFile>& file, TString& errorText,
                             std::vector<uint8_t>* memory = nullptr);
// The same with the bytes as TFileMemory gives them: also bytes read in place, never copied.
bool OpenAudioFileForReading(const TString& path, TPtr<TAudioFile>& file, TString& errorText,
                             const TFileMemory& memory);

// True when every reader that a file of this name is offered to can read it from memory, so
// that reading the bytes from memory tries the same readers and fails with the same texts as
// reading them from a file.
bool AudioFileReadsFromMemory(const TString& name);

// The patterns of all readers, sorted, each once. File lists filter by them.
TStringDeque SupportedAudioFilePatterns();
