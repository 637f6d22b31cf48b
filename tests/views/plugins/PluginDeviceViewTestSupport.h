#pragma once

// What the plug-in device tests share: a plug-in with a chosen number of named parameters,
// some of them switches or lists, with or without an editor of its own; the editor keeps the
// position it was opened at and reports where its window was when it closed; and a host hook
// that hands out the plug-in the test chose.

#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginEditor.h"
#include "model/devices/AudioPluginHostHook.h"

#include <map>
#include <string>
#include <vector>

class TFakeAudioPluginEditor : public TAudioPluginEditor {
public:
  bool IsOpen() const override { return mOpen; }
  void Open(const TPointT<int>& position, void* parentWindow) override {
    if (mOpen) {
      return;
    }
    OpenStateObservable().Notify(2);
    mOpenedAt.push_back(position);
    mWindowPosition = position.mX == -1 && position.mY == -1 ? TPointT<int>{40, 30} : position;
    mOpen = true;
    OpenStateObservable().Notify(3);
  }
  void Close() override {
    if (!mOpen) {
      return;
    }
    OpenStateObservable().Notify(2);
    mClosedPosition = mWindowPosition;
    mOpen = false;
    OpenStateObservable().Notify(3);
  }
  TPointT<int> ClosedPosition() const override { return mClosedPosition; }

  bool mOpen = false;
  // Where the user has moved the window while it is open.
  TPointT<int> mWindowPosition{-1, -1};
  TPointT<int> mClosedPosition{-1, -1};
  std::vector<TPointT<int>> mOpenedAt;
};

class TFakeGridPlugin : public TAudioPlugin {
public:
  TFakeGridPlugin(int count, bool withEditor) : mCount(count), mWithEditor(withEditor) {
    mValues.assign(static_cast<size_t>(count), 0.0f);
  }
  TString PluginName() const override { return TString(u"Acme Grid"); }
  int ParameterCount() const override { return mCount; }
  TAudioPluginParameterInfo ParameterInfo(int index) const override {
    TAudioPluginParameterInfo info;
    const auto name = mNames.find(index);
    info.mName = name != mNames.end() ? name->second : TString(u"P") + TString(std::to_string(index).c_str());
    info.mIsSwitch = mSwitches.count(index) != 0;
    if (const auto list = mLists.find(index); list != mLists.end()) {
      info.mHasValueTexts = true;
      for (const char* item : list->second) {
        info.mValueTexts.push_back(TString(item));
      }
    }
    return info;
  }
  float ParameterValue(int index) const override {
    return index >= 0 && index < mCount ? mValues[static_cast<size_t>(index)] : 0.0f;
  }
  void ApplyParameterValue(int index, float value) override {
    if (index >= 0 && index < mCount) {
      mValues[static_cast<size_t>(index)] = value;
    }
  }
  bool HasParameterDisplay(int) const override { return true; }
  TString ParameterDisplay(int index, float value) const override {
    return TString((std::to_string(static_cast<int>(value * 100.0f)) + mDisplayUnit).c_str());
  }
  TAudioPluginEditor* Editor() const override { return mWithEditor ? &mEditor : nullptr; }

  int mCount;
  bool mWithEditor;
  std::vector<float> mValues;
  // What the plug-in writes behind its values.
  std::string mDisplayUnit = " %";
  std::map<int, TString> mNames;
  std::map<int, int> mSwitches;
  std::map<int, std::vector<const char*>> mLists;
  mutable TFakeAudioPluginEditor mEditor;

protected:
  void Process(float* const*, float* const*, int) override {}
};

// Hands out the plug-in the test put into it; none for other identifiers.
class TFakePluginHostHook : public TAudioPluginHostHook {
public:
  TFakePluginHostHook() { Register(this); }
  ~TFakePluginHostHook() override { Unregister(this); }
  TPtr<TAudioPlugin> OpenPlugin(int, const TString& identifier, int, int) override {
    ++mOpenCount;
    return identifier == TString(u"Acme Grid") ? mNext : TPtr<TAudioPlugin>();
  }
  TPtr<TAudioPlugin> mNext;
  int mOpenCount = 0;
};
