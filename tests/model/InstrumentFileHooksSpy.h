#pragma once

// A spy behind the file handler and document file hooks for the instrument model's preset
// tests.

#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"

#include <string>
#include <vector>

// The file handler and the document file writers behind the hooks: each call records which
// instrument (and which of its samples) the song had selected and whether prehearing was on.
class TInstrumentFileHooksSpy : public TFileHandlerHook, public TDocumentFilesHook {
public:
  TInstrumentFileHooksSpy() {
    TFileHandlerHook::Register(this);
    TDocumentFilesHook::Register(this);
  }
  ~TInstrumentFileHooksSpy() override {
    TDocumentFilesHook::Unregister(this);
    TFileHandlerHook::Unregister(this);
  }

  struct TCall {
    std::string mPath;
    int mKind = -1;
    int mSelectedInstrument = -99;
    int mSelectedSample = -99;
    bool mPrehearing = true;
  };

  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override {
    Record(folder.Path() + fileName, kind);
    return mAnswer;
  }
  TStringDeque FileExtensions(int kind) const override {
    return kind == kFileKindInstrument ? TStringDeque{TString(u"*.xkvi"), TString(u"*.other")} : TStringDeque();
  }
  bool WriteInstrumentFile(const TDirectory& folder, const TString& fileName) override {
    Record(folder.Path() + fileName, -1);
    return mAnswer;
  }
  bool WriteSelectedSampleFile(const TDirectory& folder, const TString& fileName) override {
    Record(folder.Path() + fileName, -2);
    return mAnswer;
  }

  TKorvaneSong* mSong = nullptr;
  bool mAnswer = true;
  std::vector<TCall> mCalls;

private:
  void Record(const TString& path, int kind) {
    TCall call;
    call.mPath = path.ToStdString(TString::kEncodingUtf8);
    call.mKind = kind;
    call.mSelectedInstrument = mSong ? mSong->mSelectedInstrumentIndex.Value() : -99;
    call.mSelectedSample = mSong ? mSong->SelectedSampleIndex() : -99;
    call.mPrehearing = TPlayerPrefs::Instance()->mPrehearSampleFiles.Value();
    mCalls.push_back(call);
  }
};

