#pragma once

// TLumboGlobalPropertiesView: the bar of instrument-wide controls at the top of the editor
// frame, one row (logo, "Macros" and "Editor" toggles, the instrument preset chooser, scale
// and key, trigger quantization, "Mono" and glide, volume, transpose, output meter, help and
// preferences) and below it the panel of the instrument's eight macro knobs. It stays visible
// in compact mode; its "Editor" toggle shows and hides the rest of the editor.
//
// Every control reads and writes the song's selected instrument at that moment through linked
// values; the bar keeps no copy of any value. The "Editor" toggle shows the product preference
// the frame hands over and writes through the frame's request, which lets the window negotiate
// its new size first. layoutChangedBang tells the frame (code 3) that the bar's content height
// changed. What belongs to the shell (the update check and its preference, the preferences
// dialog) is reached through the hooks the owner sets; the engine's load, which the development
// tree's CPU meter shows, through the load door.
//
//   TPtr<TLumboGlobalPropertiesView> bar =
//       new TLumboGlobalPropertiesView(song, reveal, shown, request, doors.mLoad);
//   bar->mHooks.mCheckForUpdates = [] { StartUpdateCheck(true); };
//
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "gui/widgets/statics/SlideableView.h"
#include "model/hooks/Door.h"

#include <functional>
#include <vector>

class TAudioMeterView;
class TBitmapView;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TEngineLoad;
class TFilterDeviceParameter;
class TInstrumentGlobalProperties;
class TInstrumentMacroKnobView;
class TKorvaneSong;
class TLumboMiniCpuView;
class TMasterTrackMixerDevice;
class TMenuEntry;
class TNoteScalePopUpMenu;
class TPopUpMenu;
class TRecolorableBitmapView;
template <class T>
class TSwitchButton;
template <class T>
class TValueBox;

// What the bar reaches of the shell.
struct TLumboGlobalPropertiesHooks {
  // The product preference of the automatic update checks (none: the entry is disabled); the
  // preferences may go before the bar.
  TWeakPtr<TObservableBaseType<bool>> mAutomaticallyCheckForUpdates;
  // Starts the update check as a user request.
  std::function<void()> mCheckForUpdates;
  // Opens the preferences (none: the application's show-preferences operation).
  std::function<void()> mOpenPreferences;
};

class TLumboGlobalPropertiesView : public TSlideableView {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;
  static constexpr int kToggleWidth = 70;
  static constexpr int kToggleHeight = 18;
  static constexpr int kScalePopUpWidth = 110;
  static constexpr int kTransposeRange = 120;
  static constexpr int kGlideMaximum = 255;

  // editorShown answers whether the editor is shown; requestEditorShown asks for a change.
  TLumboGlobalPropertiesView(TKorvaneSong* song, TRevealParameter revealParameter,
                             std::function<bool()> editorShown, std::function<void(bool)> requestEditorShown,
                             const TDoor<TEngineLoad>& load = {});
  ~TLumboGlobalPropertiesView() override;

  void OnResized() override;
  void OnSkinChanged() override;

  TObservableBang& LayoutChangedBang() { return mLayoutChangedBang; }
  TDynamicRowLayoutView& ControlRow() const { return *mpControlRow; }
  TDynamicColumnLayoutView& MainColumn() const { return *mpMainColumn; }
  // The bar's height as its content wants it.
  int ContentHeight() const;

  void ApplyMacroPanelVisibility();
  void ApplyEditorVisibilityToKnobs();
  void UpdateScaleKeyEnabled();
  void ShowHelpMenu();
  // The help menu's entries as ShowHelpMenu opens them.
  std::vector<TPtr<TMenuEntry>> HelpMenuEntries();
  // Returns with the dialog open; the chosen file is loaded once the user chose.
  void ImportScalaTuning();
  void LoadScalaTuningFile(const TString& path);
  // The quick-start guide beside the module (or in its parent folder), empty when neither
  // exists.
  static TString QuickstartGuidePath();

  TLumboGlobalPropertiesHooks mHooks;

  // ---- parts (the frame and tests)
  TSwitchButton<bool>& EditorToggle() const { return *mpEditorToggle; }
  TSwitchButton<bool>& MacrosToggle() const { return *mpMacrosToggle; }
  TNoteScalePopUpMenu& ScalePopUp() const { return *mpScalePopUp; }
  TPopUpMenu& ScaleKeyPopUp() const { return *mpScaleKeyPopUp; }
  TPopUpMenu& QuantizePopUp() const { return *mpQuantizePopUp; }
  TSwitchButton<bool>& MonoToggle() const { return *mpMonoToggle; }
  TValueBox<int>& GlideBox() const { return *mpGlideBox; }
  TValueBox<float>& VolumeBox() const { return *mpVolumeBox; }
  TValueBox<int>& TransposeBox() const { return *mpTransposeBox; }
  TAudioMeterView& OutputMeter() const { return *mpOutputMeter; }
  // Null outside the development tree.
  TLumboMiniCpuView* CpuMeter() const { return mpCpuMeter.Get(); }
  TBitmapView& HelpButton() const { return *mpHelpButton; }
  TBitmapView& PreferencesButton() const { return *mpPreferencesButton; }
  TDynamicColumnLayoutView& MacroPanel() const { return *mpMacroPanel; }
  const std::vector<TPtr<TInstrumentMacroKnobView>>& MacroKnobs() const { return mMacroKnobs; }
  bool MacrosMarkerShown() const { return mMacrosMarker; }

private:
  TInstrumentGlobalProperties* Properties() const;
  TMasterTrackMixerDevice* MasterMixer() const;
  bool IsEditorShown() const { return mEditorShown && mEditorShown(); }
  void RequestEditorShown(bool shown);

  void BuildControlRow();
  void BuildMacroPanel();
  TPtr<TView> BuildScaleColumn();
  TPtr<TView> BuildTriggerColumn();
  TPtr<TView> BuildLevelColumn();
  TPtr<TView> BuildMeterRow();
  TPtr<TView> BuildButtonColumn();
  TRecolorableBitmapView* NewIcon(const char16_t* path);
  void AddSpacer(int size);

  // ---- linked values
  bool MacrosVisible() const;
  void SetMacrosVisible(bool visible);
  bool AnyMacroMapped() const;
  int ScaleKey() const;
  void SetScaleKey(int key);
  int Scale() const;
  void SetScale(int scale);
  bool TuningLoaded() const;
  void SetTuningLoaded(bool loaded);
  bool MtsEspTuning() const;
  void SetMtsEspTuning(bool enabled);
  TString TuningName() const;
  int Quantize() const;
  void SetQuantize(int mode);
  bool Monophonic() const;
  void SetMonophonic(bool mono);
  int Glide() const;
  void SetGlide(int glide);
  float Volume() const;
  void SetVolume(float volume);
  int Transpose() const;
  void SetTranspose(int semitones);

  void ReadMasterLevels(float& innerL, float& innerR, float& levelL, float& levelR, float& holdL, float& holdR,
                        bool& clip);
  void ResetMasterClip();

  void OnMarkerChanged();
  void OnMonophonicChanged();

  TPtr<TKorvaneSong> mpSong;
  TDoor<TEngineLoad> mLoad;
  TRevealParameter mRevealParameter;
  std::function<bool()> mEditorShown;
  std::function<void(bool)> mRequestEditorShown;
  TPtr<TDynamicColumnLayoutView> mpMainColumn;
  TPtr<TDynamicRowLayoutView> mpControlRow;
  TPtr<TDynamicColumnLayoutView> mpMacroPanel;
  TPtr<TSwitchButton<bool>> mpEditorToggle;
  TPtr<TSwitchButton<bool>> mpMacrosToggle;
  TPtr<TNoteScalePopUpMenu> mpScalePopUp;
  TPtr<TPopUpMenu> mpScaleKeyPopUp;
  TPtr<TPopUpMenu> mpQuantizePopUp;
  TPtr<TSwitchButton<bool>> mpMonoToggle;
  TPtr<TValueBox<int>> mpGlideBox;
  TPtr<TValueBox<float>> mpVolumeBox;
  TPtr<TValueBox<int>> mpTransposeBox;
  TPtr<TAudioMeterView> mpOutputMeter;
  TPtr<TLumboMiniCpuView> mpCpuMeter;
  // Scaling, quantize, legato, volume, transpose.
  std::vector<TPtr<TRecolorableBitmapView>> mpIcons;
  TPtr<TRecolorableBitmapView> mpProductLogo;
  TPtr<TBitmapView> mpHelpButton;
  TPtr<TBitmapView> mpPreferencesButton;
  std::vector<TPtr<TInstrumentMacroKnobView>> mMacroKnobs;
  TObservableBang mLayoutChangedBang;
  bool mMacrosMarker = false;
  int mLastContentHeight = 0;
  // The linked values the notifiers watch (owned by the bar).
  TObservable* mpAnyMacroMappedValue = nullptr;
  TObservable* mpMacrosVisibleValue = nullptr;
  TObservable* mpEditorShownValue = nullptr;
  TObservable* mpMonophonicValue = nullptr;
  std::vector<TObservable*> mScaleStateValues;
};
