// Saving every sample with data into a folder, one WAV file per sample named after it. Names
// that come twice get a number, so that no sample of the pass overwrites another's file.

#include "base/core/WeakPtr.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "formats/documents/InstrumentFiles.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/SampleNavigatorListView.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kNavigatorSaveAllErrorSeverity = 2;

TString NavigatorSaveAllNumbered(const TString& name, int number) {
  char text[16];
  std::snprintf(text, sizeof(text), "-%02d", number);
  return name + TString(text, TString::kEncodingUtf8);
}

bool NavigatorSaveAllFileExists(const TDirectory& folder, const TString& name) {
  return !folder.IsEmpty() && FileExists(folder.Path() + name + TString(u".wav"));
}

}  // namespace

std::vector<TString> TSampleNavigatorListView::SaveAllFileNames(const std::vector<TString>& names,
                                                                const std::vector<bool>& hasData,
                                                                const TDirectory& folder) {
  std::vector<TString> given(names.size());
  for (size_t index = 0; index < names.size(); ++index) {
    if (index >= hasData.size() || !hasData[index]) {
      continue;
    }
    const TString name = names[index].IsEmpty() ? TString(u"Untitled") : ReplaceInvalidFileNameChars(names[index], false);
    const auto taken = [&given](const TString& candidate) {
      return std::find(given.begin(), given.end(), candidate) != given.end();
    };
    TString unique = name;
    // A numbered name must be free among this pass's names and must not replace a file that
    // was in the folder before.
    for (int number = int(index); taken(unique); ++number) {
      unique = NavigatorSaveAllNumbered(name, number);
      while (NavigatorSaveAllFileExists(folder, unique) && !taken(unique)) {
        unique = NavigatorSaveAllNumbered(name, ++number);
      }
    }
    given[index] = unique;
  }
  return given;
}

void TSampleNavigatorListView::SaveAllSamplesIntoFolder() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || !mpSong) {
    return;
  }
  const TWeakPtr<TSampleNavigatorListView> self(this);
  ShowFolderDialogAsync(TDirectory(), ExpandProductPlaceholders(TString(u"Save all samples into folder:")),
                        [self](const TDirectory& folder) {
                          if (TSampleNavigatorListView* view = self.Get(); view && !folder.IsEmpty()) {
                            view->SaveAllSamplesInto(folder);
                          }
                        });
}

void TSampleNavigatorListView::SaveAllSamplesInto(const TDirectory& folder) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The instrument may have changed while the dialog was open: what is saved is what it holds now.
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || !mpSong) {
    return;
  }
  if (!folder.Create(true)) {
    ShowStatusMessage(ExpandProductPlaceholders(TString(u"Failed to create the destination directory.")),
                      kNavigatorSaveAllErrorSeverity);
    return;
  }
  std::vector<TString> names;
  std::vector<bool> hasData;
  for (int index = 0; index < generator->GetSampleCount(); ++index) {
    const TSample* sample = generator->GetSample(index);
    names.push_back(sample->mName.Value());
    hasData.push_back(sample->HasSampleData());
  }
  const std::vector<TString> fileNames = SaveAllFileNames(names, hasData, folder);
  bool anyExists = false;
  for (size_t index = 0; index < fileNames.size(); ++index) {
    anyExists = anyExists || (hasData[index] && NavigatorSaveAllFileExists(folder, fileNames[index]));
  }
  if (!anyExists) {
    WriteAllSamples(folder, fileNames, hasData);
    return;
  }
  // Inside a host the question's box is shown without a loop of its own, so that the host's
  // call returns while the user reads it; the samples are written when the answer comes.
  const TWeakPtr<TSampleNavigatorListView> self(this);
  AskYesNoAsync(ExpandProductPlaceholders(TString(u"Overwrite existing file(s)?")),
                ExpandProductPlaceholders(TString(u"Overwrite Existing File(s)")),
                [self, folder, fileNames, hasData](int answer) {
                  if (TSampleNavigatorListView* view = self.Get(); view && answer == 1) {
                    view->WriteAllSamples(folder, fileNames, hasData);
                  }
                });
}

void TSampleNavigatorListView::WriteAllSamples(const TDirectory& folder,
                                               const std::vector<TString>& fileNames,
                                               const std::vector<bool>& hasData) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  // Samples that came or went while the question was open: nothing is written over them.
  if (!generator || !mpSong || generator->GetSampleCount() != static_cast<int>(fileNames.size())) {
    return;
  }
  const TPtr<TKorvaneSong> song = mpSong;
  const int remembered = generator->GetSelectedSampleIndex();
  for (size_t index = 0; index < fileNames.size(); ++index) {
    if (hasData[index] && generator->GetSample(int(index))->HasSampleData()) {
      generator->SelectSample(int(index));
      SaveSelectedSampleToFile(*song, folder, fileNames[index]);
    }
  }
  generator->SelectSample(remembered);
}
