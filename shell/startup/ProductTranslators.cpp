/*
 * Upgrades older preference documents and moves the user's old content folders to their new
 * places. The preference translator is handed over as a callback; its first step ignores the XML
 * and runs the folder functions, while the later steps rewrite node values. The folder migration
 * renames within the settings folder, then merges into the library, and removes its source only
 * after a complete merge.
 */
#include "shell/startup/ProductTranslators.h"

#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/UserSettings.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "document/xml/XmlProcessor.h"
#include "formats/documents/DocumentTranslators.h"
#include "model/devices/PresetLibraries.h"

namespace {

// A translator step that runs a function instead of rewriting the document: the
// preferences' folder migrations, which act on the file system.
class TFunctionStepXmlProcessor : public TXmlProcessor {
public:
  explicit TFunctionStepXmlProcessor(void (*function)()) : mFunction(function) {}
  void Process(_xmlXPathContext*) const override { mFunction(); }

private:
  void (*mFunction)();
};

void TranslatorConvertScaleFactor(TString& result, const TString& oldText) {
  result = ConvertUIScaleFactorText(oldText);
}

// Without its trailing separator: the copy's destination names the copy itself.
TString TranslatorPathWithoutSeparator(const TDirectory& folder) {
  // Strips repeated separators but stops at length 1: "/a/b//" becomes "/a/b", while "/" stays
  // "/".
  TString path = folder.Path();
  while (path.Length() > 1 && path[path.Length() - 1] == u'/') {
    path = path.SubString(0, path.Length() - 1);
  }
  return path;
}

TDirectory TranslatorSubFolder(const TDirectory& folder, const TString& name) {
  TDirectory sub(folder);
  sub.Append(name);
  return sub;
}

void RegisterLumboPrefsTranslator() {
  // The processors added between AddTranslatorStep and CommitStep form one step, so a new
  // processor has to go inside such a pair.
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  translator->AddTranslatorStep();
  translator->AddProcessor(TPtr<TXmlProcessor>(new TFunctionStepXmlProcessor(&MigrateUserLibraryFolders)));
  translator->AddProcessor(TPtr<TXmlProcessor>(new TFunctionStepXmlProcessor(&MoveUserThemesFolder)));
  translator->CommitStep();

  translator->AddTranslatorStep();
  for (const char16_t* presets :
       {u"//TrackEnvelopePresets/TrackEnvelopePreset/PlayMode",
        u"//InstrumentEnvelopePresets/InstrumentEnvelopePreset/InstrumentEnvelopePreset/PlayMode",
        u"//LfoDeviceEnvelopePresets/LfoDeviceEnvelopePreset/PlayMode"}) {
    // The predicate matches the old text alone, so a node that already holds "Lines", or any other
    // mode, keeps its value.
    translator->ChangeNodeValue(TString(presets) + TString(u"[.='Linear']"), TString(u"Lines"));
    translator->ChangeNodeValue(TString(presets) + TString(u"[.='Curve']"), TString(u"Curves"));
  }
  translator->CommitStep();

  translator->AddTranslatorStep();
  translator->ConvertNodeValue(TString(u"//GraphPortPrefs/UIScaleFactor"), &TranslatorConvertScaleFactor);
  translator->CommitStep();
  RegisterDocumentTranslator(TString(u"LumboPrefs"), translator);
}

}  // namespace

void RegisterProductTranslators() {
  // The document files' kinds, then "InstrumentPhrase", then the hook's preference translator.
  SetPreferenceTranslatorRegistration(&RegisterLumboPrefsTranslator);
  RegisterAllDocumentTranslators();
}

TString ConvertUIScaleFactorText(const TString& text) {
  const int length = text.Length();
  // The empty check must come first, because the second test reads the character at length - 1.
  // "80%" leaves the number "80" and returns "80.0%"; "80" has no percent sign and comes back as
  // it is.
  if (length == 0 || text[length - 1] != u'%') {
    return text;
  }
  const TString number = text.SubString(0, length - 1);
  // "137.5%" already names its fraction; "137.5.0%" would read as no scale at all.
  if (number.Find(TString(u".")) >= 0) {
    return text;
  }
  return number + TString(u".0%");
}

void MigrateUserLibraryFolders() {
  const TDirectory library = GetUserLibraryPath();
  if (!library.Exists()) {
    library.Create(true);
  }
  const TDirectory settings = UserSettingsDirectory();
  const char16_t* const kFolderPairs[][2] = {
      {u"User Effect Chains", u"Effect Chains"},
      {u"User Effect Presets", u"Effect Presets"},
      {u"User Instruments", u"Instruments"},
      {u"User Modulation Sets", u"Modulation Sets"},
      {u"User Phrases", u"Phrases"},
  };
  for (const auto& pair : kFolderPairs) {
    const TDirectory old = TranslatorSubFolder(settings, TString(pair[0]));
    if (!old.Exists()) {
      continue;
    }
    const TDirectory moved = TranslatorSubFolder(settings, TString(pair[1]));
    // The rename comes first, so whatever a failed merge leaves behind already carries the new
    // name. If the rename itself fails, the old folder is left and the next pair is tried.
    if (!MoveFileOrFolder(TranslatorPathWithoutSeparator(old), TranslatorPathWithoutSeparator(moved))) {
      continue;
    }
    if (MergeFolderInto(moved, TranslatorSubFolder(library, TString(pair[1])))) {
      moved.Remove();
    }
  }
}

void MoveUserThemesFolder() {
  const TDirectory settings = UserSettingsDirectory();
  const TDirectory old = TranslatorSubFolder(settings, TString(u"User Themes"));
  if (old.Exists()) {
    MoveFileOrFolder(TranslatorPathWithoutSeparator(old),
                     TranslatorPathWithoutSeparator(TranslatorSubFolder(settings, TString(u"Themes"))));
  }
}

bool MergeFolderInto(const TDirectory& source, const TDirectory& destination) {
  if (!destination.Exists()) {
    return CopyFileOrFolder(TranslatorPathWithoutSeparator(source), TranslatorPathWithoutSeparator(destination));
  }
  for (const TString& name : source.SubDirectoryNames(TString(u"*"), nullptr)) {
    const TDirectory target = TranslatorSubFolder(destination, name);
    // The target is made before recursing, so the nested call finds a folder there and merges
    // entry by entry instead of copying the whole tree at once.
    if (!target.Exists() && !target.Create(true)) {
      return false;
    }
    if (!MergeFolderInto(TranslatorSubFolder(source, name), target)) {
      return false;
    }
  }
  // Every file: "*.*" of the old folder scan meant names without a dot too.
  for (const TString& name : source.FileNames({TString(u"*")})) {
    const TString sourcePath = source.Path() + name;
    const TString destinationPath = destination.Path() + name;
    const TFile existing(destinationPath);
    // Equal times keep the destination's file: for a source saved at 10:00, a copy from 10:00 or
    // 10:05 stays and one from 9:55 is replaced.
    if (existing.Exists() && existing.ModificationTime() >= TFile(sourcePath).ModificationTime()) {
      continue;
    }
    // A failure stops the merge without undoing the copies already made; MigrateUserLibraryFolders
    // then keeps the source.
    if (!CopyFileOrFolder(sourcePath, destinationPath)) {
      return false;
    }
  }
  return true;
}
