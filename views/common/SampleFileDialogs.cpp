#include "views/common/SampleFileDialogs.h"

#include "base/core/WeakPtr.h"
#include "base/desktop/FileDialogs.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "document/DocumentRoot.h"
#include "formats/documents/InstrumentFiles.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"
#include "views/files/FileHandler.h"

void LoadSampleWithDialog() {
  TFileHandler* handler = TFileHandler::Instance();
  if (!handler) {
    return;
  }
  ShowOpenFileDialogAsync(handler->FileExtensions(TFileHandlerHook::kFileKindSample), TDirectory(), TString(),
                          ExpandProductPlaceholders(TString(u"Load a Sample")), [](const TString& path) {
                            // The handler of when the dialog was opened may be gone with its instance.
                            TFileHandler* files = TFileHandler::Instance();
                            if (path.IsEmpty() || !files) {
                              return;
                            }
                            // The menu's step ended when the dialog opened: the load is a step
                            // of its own.
                            const TManeuverScope step(TKorvaneSong::Instance(), true);
                            // Whether the load goes into a track's chain means nothing for samples.
                            files->LoadFile(ExtractDirectory(path), ExtractFileName(path),
                                            TFileHandlerHook::kFileKindSample, TFileHandler::kDefaultOptions, true,
                                            true);
                          });
}

void SaveSampleWithDialog() {
  TKorvaneSong* song = TKorvaneSong::Instance();
  const TSample* sample = song ? song->GetSelectedSample() : nullptr;
  if (!sample) {
    return;
  }
  const TWeakPtr<TKorvaneSong> weakSong(song);
  ShowSaveFileDialogAsync(SampleSaveDialogPatterns(*sample), TDirectory(), SampleSaveDialogName(*sample),
                          ExpandProductPlaceholders(TString(u"Save Sample As...")), [weakSong](const TString& path) {
                            TKorvaneSong* chosenSong = weakSong.Get();
                            if (path.IsEmpty() || !chosenSong) {
                              return;
                            }
                            SaveSelectedSampleToFile(*chosenSong, ExtractDirectory(path), ExtractFileName(path));
                          });
}

TString SampleSaveDialogName(const TSample& sample) {
  const TString& name = sample.mName.Value();
  return name.IsEmpty() ? TString(u"Untitled") : ReplaceInvalidFileNameChars(name, false);
}

TStringDeque SampleSaveDialogPatterns(const TSample& sample) {
  // Without data there is no bit depth to keep: WAV only. FLAC would hold 32-bit data too,
  // but such samples are offered WAV only here.
  if (sample.FrameCount() == 0) {
    return TStringDeque{TString(u"*.wav")};
  }
  return sample.SampleFilePatterns(false);
}
