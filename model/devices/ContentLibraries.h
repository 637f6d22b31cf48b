#pragma once

// Content libraries: bundles of presets that a user installs. A bundle is a zip archive named
// "*.xkvl" with "manifest.xml" (a TKorvaneContentLibrary) at its root and folders named after
// preset kinds ("Instruments", "Multi-Samples", "Phrases", ...). Installing unpacks it into a
// folder of the library's Id below the installed libraries folder (PresetLibraries.h).
//
// The process keeps one list of the installed libraries, rebuilt by the start-up of the song
// model, after every installation and emptied at its shut-down. Preset browsers read it on the
// GUI thread while an installation on a worker thread may rebuild it: readers get an immutable
// snapshot, and a scan publishes a new one whole.
//
// An installation runs on any worker thread. Its progress and cancel request live in a
// TContentLibraryInstallState that the caller owns (one per plug-in instance, so that two
// instances installing at once never see each other's cancel); without one, the process-wide
// state is used.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "model/devices/PresetFolder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TKorvaneContentLibrary : public TDocumentNode {
public:
  // The folder the manifest belongs to; empty for a manifest read from a bundle before it is
  // installed.
  explicit TKorvaneContentLibrary(const TDirectory& libraryFolder = TDirectory());

  const TDirectory& LibraryFolder() const { return mLibraryFolder; }

  // Checks the manifest's fields and answers the version; the first rule that fails throws a
  // TReadableException with its text. The Id must have three non-empty parts of file-name
  // characters, since it becomes the name of the installed folder.
  double Validate() const;

  TObservableBaseType<TString> mId;
  TObservableBaseType<TString> mName;
  TObservableBaseType<TString> mAuthor;
  TObservableBaseType<double> mVersion{0.0};
  TObservableBaseType<TString> mDescription;

private:
  TDirectory mLibraryFolder;
};

using TContentLibraryList = std::vector<TPtr<TKorvaneContentLibrary>>;

// Progress -1.0 while the bundle is checked, then 0.0 up to 1.0 as entries are extracted; a
// cancel request takes effect before the next entry. Both may be read and written on any
// thread.
struct TContentLibraryInstallState {
  // What a bundle may unpack to at most, and what an installation leaves free on the disk: a
  // small bundle that claims to unpack to more is refused before anything is written.
  static constexpr int64_t kMaximumContentBytes = int64_t{8} << 30;
  static constexpr int64_t kKeptFreeBytes = int64_t{256} << 20;

  std::atomic<float> mProgress{-1.0f};
  std::atomic<bool> mCancel{false};
  int64_t mMaximumContentBytes = kMaximumContentBytes;
  int64_t mKeptFreeBytes = kKeptFreeBytes;
};

// The process-wide state, used by installations that were given none.
TContentLibraryInstallState& DefaultContentLibraryInstallState();

// Whether the file is a content library bundle. Without an Id output only the name is looked
// at ("*.xkvl", case ignored); with one, the bundle's manifest is read and validated and the
// Id given back. The error output gets the reason of a false answer.
bool CheckContentLibraryFile(const TString& path, TString* id, TString* error);

// Installs the bundle below the installed libraries folder, replacing an installed library of
// the same Id only once every entry was extracted: a failed or cancelled installation leaves
// the previous version as it was. Without an error output failures are shown in an error box,
// without a message output success in an information box; a cancelled installation shows
// nothing and answers false.
bool InstallContentLibrary(const TString& path, TString* error, TString* message,
                           TContentLibraryInstallState* state = nullptr);

// Rebuilds the list from the installed libraries folder: one library per sub-folder whose
// "manifest.xml" is valid and names that folder; the others are logged and left out.
void ScanInstalledContentLibraries();
void ReleaseInstalledContentLibraries();

// The current list (never null).
std::shared_ptr<const TContentLibraryList> InstalledContentLibraries();

// For each installed library, in list order, that holds a folder of the preset kind's name
// (with `subFolder`, which may be empty, below it): that folder, and the library's display name.
std::vector<TPresetFolder> ContentLibraryPresetFolders(const TString& kindFolderName,
                                                       const TString& subFolder = TString());
