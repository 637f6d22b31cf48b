#pragma once

// TNoteScalePopUpMenu: the control that chooses an instrument's note scale and its tuning
// source, one line of text in a pop-up box (the scale, the Scala tuning or the MTS-ESP scale).
// Its menu switches MTS-ESP tuning, turns Scala tuning off or loads one, and chooses one of the
// 36 scales; the wheel steps through the scales. It knows nothing of instruments: the owner binds
// it to five values and one action, which it holds weakly, so values that die stop being read.
//
//   TPtr<TNoteScalePopUpMenu> scale = new TNoteScalePopUpMenu(mts, scala, name, load, scaleIndex);
//
// MTS-ESP: this system's tuning client has no master to ask, so an enabled MTS-ESP tuning reads
// "MTS-ESP n/a" unless a master query is set; the text is re-read every second while MTS-ESP
// is on. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "gui/widgets/Control.h"

#include <functional>
#include <optional>
#include <vector>

class TMenuEntry;
class TObservable;
class TPopUpMenuDummy;
template <class T>
class TValue;
template <class T>
class TConstValue;

class TNoteScalePopUpMenu : public TControl {
public:
  using TAction = std::function<void()>;
  // The master's scale name while a master runs, else nothing.
  using TMasterQuery = std::function<std::optional<TString>()>;

  static constexpr int kBoxWidth = 152;
  static constexpr int kBoxHeight = 18;
  static constexpr int kLastScale = 35;
  // Wider than this shows the scales' long names.
  static constexpr int kLongNamesFromWidth = 120;
  static constexpr int kTimerMs = 1000;

  TNoteScalePopUpMenu(TValue<bool>* mtsEspEnabled, TValue<bool>* scalaEnabled, TConstValue<TString>* tuningName,
                      TAction loadScalaTuning, TValue<int>* scale);
  ~TNoteScalePopUpMenu() override;

  void OnResized() override;
  void OnEnabledChanged() override;
  void OnTimerTick() override;
  TString TooltipText() const override;

  void UpdateDisplayText();
  const TString& DisplayText() const { return mDisplayText.Value(); }
  TPopUpMenuDummy& Box() const { return *mpBox; }

  // The menu's entries as OpenMenu shows them.
  std::vector<TPtr<TMenuEntry>> MenuEntries();
  void OpenMenu();
  void ToggleScala();
  void ToggleMtsEsp();
  void ChooseScale(int scale);

  // Set by the owner where a tuning master can be asked (none on this system).
  TMasterQuery mMasterScaleName;
  // Called when MTS-ESP tuning was enabled while no master runs; the owner shows its notice
  // (at most once per instance). Null: nothing.
  std::function<void()> mShowNoMasterNotice;

private:
  bool ReadBool(const TWeakPtr<TValue<bool>>& value) const;
  int ScaleIndex() const;
  void StepScale(int delta);

  TObservableBaseType<TString> mDisplayText;
  TWeakPtr<TValue<bool>> mpMtsEspEnabled;
  TWeakPtr<TValue<bool>> mpScalaEnabled;
  TWeakPtr<TConstValue<TString>> mpTuningName;
  TWeakPtr<TValue<int>> mpScale;
  TAction mLoadScalaTuning;
  TPtr<TPopUpMenuDummy> mpBox;
};
