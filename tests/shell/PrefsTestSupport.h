#pragma once

// What the preference tests share: one instance with the preference documents that the
// product's preferences adopt (as the instance's start-up makes them), in a sandbox of their
// own: the settings folder, the documents folder (and so the user library) and the resource
// folder live in a fresh temporary folder.

#include "audio_io/AudioAndMidiDevices.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/midi/MidiIO.h"
#include "audio_io/midi/MidiIOPlatformImpl.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "devices/native/NativeDevicesModule.h"
#include "document/DocumentClassRegistry.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/NodeListPreset.h"
#include "model/devices/Envelope.h"
#include "model/prefs/PlayerPrefs.h"
#include "shell/prefs/LumboPrefs.h"
#include "tests/app/AppTestSupport.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/document/XmllintSupport.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class LumboPrefsFixture : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/lumbo-prefs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mSandbox = pattern + "/";
    std::filesystem::create_directories(mSandbox + "Documents");
    std::filesystem::create_directories(mSandbox + "Resources");
    WriteTextFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs",
                  "XDG_DOCUMENTS_DIR=\"" + mSandbox + "Documents\"\n");
    mResourceVariable = std::make_unique<TScopedVariable>("LUMBO_RESOURCE_DIR", mSandbox + "Resources");
    ForgetKnownFolderCaches();
    StartWindowing();
    RegisterNodeListPresetClasses();
    // The native devices' preferences hold envelopes.
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
    RegisterNativeDeviceDocumentTypes();
    CreateAdoptedPreferences();
  }
  void TearDown() override {
    while (PreferencesUserCount() > 0) {
      ReleasePreferences();
    }
    PumpUntilIdle();
    DestroyAdoptedPreferences();
    PumpUntilIdle();
    AppFrameworkTest::TearDown();
    mResourceVariable.reset();
    ForgetKnownFolderCaches();
    std::error_code ignored;
    std::filesystem::remove_all(mSandbox, ignored);
  }

  // The other subsystems' preference documents, in the current instance; a later instance
  // gets its own through their registered creators.
  static void CreateAdoptedPreferences() {
    TPlayerPrefs::CreateInstance()->OnCreated();
    CreateAudioDeviceManager()->OnCreated();
    TSingleton<TMidiIO>::CreateInstanceOf<TMidiIOPlatformImpl>()->OnCreated();
    TKorvaneTrackDspsPrefs::CreateInstance()->OnCreated();
    TBaseViewsPrefs::CreateInstance()->OnCreated();
    TSkinColors::CreateInstance()->OnCreated();
    TPatternEditorPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
  }
  static void DestroyAdoptedPreferences() {
    TKorvaneSongViewsPrefs::DestroyInstance();
    TInstrumentEditorPrefs::DestroyInstance();
    TSampleEditorPrefs::DestroyInstance();
    TPatternEditorPrefs::DestroyInstance();
    TSkinColors::DestroyInstance();
    TBaseViewsPrefs::DestroyInstance();
    TKorvaneTrackDspsPrefs::DestroyInstance();
    TMidiIO::DestroyInstance();
    TAudioIO::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
  }

  // The current instance starts to hold preferences, as the application's start does.
  static TLumboPrefs& StartPreferences() {
    AddPreferencesUser();
    return *static_cast<TLumboPrefs*>(CreateApplicationPreferencesSingleton(&CreateLumboPrefs));
  }

  std::string ConfigPath() const { return SettingsFolder() + "Config.xml"; }
  std::string ResourcesFolder() const { return mSandbox + "Resources/"; }
  std::string UserLibraryFolder() const { return mSandbox + "Documents/Korvane Lumbo/User Library/"; }

  std::string XPath(const std::string& expression) const {
    std::string answer = XmllintOutput({"--xpath", expression, ConfigPath()});
    if (!answer.empty() && answer.back() == '\n') {
      answer.pop_back();
    }
    return answer;
  }

private:
  std::string mSandbox;
  std::unique_ptr<TScopedVariable> mResourceVariable;
};
