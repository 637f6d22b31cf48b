#pragma once

// The "Theme" pane of the preferences dialog: the theme files (the browser of bundled and user
// themes, a name field with "Save", "Import", "Export", "Delete"), one skin colour at a time in
// RGB or HSV (a category, a colour with its swatch and a picker), the global colour filter
// (hue, saturation and value shifts and inversion, baked into the colours by "Apply") and the
// skin's shading, contrast and texture set. Every edit acts on the instance's live skin colours
// at once and redraws every window; preferences are never undoable, so nothing is recorded.
//
//   RGB sliders:  0x00 .. 0xFF   ("0x80" typed gives 128 / 255; a text without hex digits is
//                                  refused)
//   filter:       h += shift / 360 wrapped, s and v clamped, contrast, inversion
//
// Theme files are "<name>.xkvc" (the theme file pattern without its "*") in the user themes
// folder, which the pane makes when it first writes there. An import is checked before
// anything happens: a file that is not XML or has another root is refused with nothing
// changed; a name that exists asks before it is overwritten, and "No" leaves the file and the
// colours as they were; only the copy is loaded into the skin. Only user themes can be sent to
// the Trash. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/ObservableValue.h"
#include "views/prefs/PreferencesDialog.h"

#include <vector>

class TButton;
class TColorPicker;
class TDynamicColumnLayoutView;
class TObservable;
class TPopUpMenu;
class TSkinColors;
class TSwitchableView;
class TTextField;
class TThemeBrowser;
template <class T>
class TDeviceSlider;
class TViewPair;
template <class T>
class TSwitchButton;

class TThemeConfigsView : public TTitledPreferencePaneView {
public:
  static constexpr int kCategoryCount = 5;

  // "Theme Preferences", "Theme", "Icons/PrefsThemes.bmp".
  TThemeConfigsView();
  ~TThemeConfigsView() override;

  void OnSkinChanged() override;
  void OnFontsChanged() override;

  // The colour menu's entries and swatches for the selected category.
  void RefreshColorList();
  // The selected colour again from its base and the filter, then the skin and every window.
  void UpdateSelectedColor();

  // ---- the theme files
  void SaveTheme(const TString& name);
  void ImportTheme();
  // The part of the import after the file dialog.
  void ImportThemeFile(const TString& path);
  // Returns with the dialog open; the theme is written once the user chose.
  void ExportTheme();
  static void ExportThemeFile(const TString& path);
  bool CanDeleteSelectedTheme() const;
  void DeleteSelectedTheme();

  // ---- the colour model
  int SelectedCategory() const { return mSelectedCategory; }
  int SelectedColor() const { return mSelectedColor; }
  void SetSelectedCategory(int category);
  void SetSelectedColor(int color);
  // Red, green, blue of the selected colour's base, 0..1, and setting one of them (0, 1, 2).
  float RgbComponent(int component) const;
  void SetRgbComponent(int component, float value);
  // Hue, saturation, value of the selected colour's base (0, 1, 2).
  float HsvComponent(int component) const;
  void SetHsvComponent(int component, float value);
  // The filter's hue shift (degrees), saturation and value shifts (0, 1, 2) and inversion.
  float FilterValue(int which) const;
  void SetFilterValue(int which, float value);
  bool Inverted() const;
  void SetInverted(bool inverted);
  // Bakes the filter into the colours and clears it.
  void ApplyFilter();
  // The index of the texture set in the menu, and choosing one.
  int TextureChoice() const;
  void SetTextureChoice(int index);

  // What a swatch shows of a colour (pure black would vanish into its frame), and its frame
  // for the value boxes' background.
  static TColor SwatchFill(const TColor& colour);
  static TColor SwatchFrame(const TColor& valueBoxBack);
  // "None", then the texture folders sorted, without ".svn" and ".git".
  static std::vector<TString> TextureSetNames();
  // The extension of theme files: the theme file pattern without its "*".
  static TString ThemeExtension();

  // ---- the controls
  TThemeBrowser& Browser() const { return *mpBrowser; }
  TObservableBaseType<TString>& ThemeName() { return mThemeName; }
  TTextField& NameField() const { return *mpNameField; }
  TButton& SaveButton() const { return *mpSaveButton; }
  TButton& ImportButton() const { return *mpImportButton; }
  TButton& ExportButton() const { return *mpExportButton; }
  TButton& DeleteButton() const { return *mpDeleteButton; }
  TButton& ApplyButton() const { return *mpApplyButton; }
  TPopUpMenu& CategoryMenu() const { return *mpCategoryMenu; }
  TPopUpMenu& ColorMenu() const { return *mpColorMenu; }
  TColorPicker& Picker() const { return *mpPicker; }
  TSwitchButton<bool>& ModeSwitch() const { return *mpModeSwitch; }
  TSwitchableView& ColorSwitcher() const { return *mpColorSwitcher; }
  TDynamicColumnLayoutView& RgbColumn() const { return *mpRgbColumn; }
  TDynamicColumnLayoutView& HsvColumn() const { return *mpHsvColumn; }
  TDeviceSlider<float>& RgbSlider(int component) const { return *mpRgbSliders[size_t(component)]; }
  TDeviceSlider<float>& HsvSlider(int component) const { return *mpHsvSliders[size_t(component)]; }
  TDeviceSlider<float>& FilterSlider(int which) const { return *mpFilterSliders[size_t(which)]; }
  TDeviceSlider<float>& GraphicsSlider(int which) const { return *mpGraphicsSliders[size_t(which)]; }
  TPopUpMenu& TextureMenu() const { return *mpTextureMenu; }
  const std::vector<TString>& TextureSets() const { return mTextureSets; }

private:
  void BuildThemeFiles();
  void BuildColorSettings();
  void BuildFilter();
  void BuildGraphics();
  // One column for the labels of the sliders and the labelled rows, as wide as the widest label
  // needs (each slider's track gives up what its label gains, so the rows keep their width).
  void FitLabels();
  void OnGraphicsChanged();
  void OnModeChanged();
  // The filter changed: every colour again from its base, the skin and every window.
  void AfterFilterChange();
  void RefreshControls();
  // The user themes folder, made when missing; false (with the error shown) when it cannot be.
  bool MakeUserThemesFolder();
  // "Overwrite existing theme file?" for an existing target; true when it may be written.
  static bool MayWriteTheme(const TString& target);

  float RedValue() const { return RgbComponent(0); }
  float GreenValue() const { return RgbComponent(1); }
  float BlueValue() const { return RgbComponent(2); }
  void SetRedValue(float value) { SetRgbComponent(0, value); }
  void SetGreenValue(float value) { SetRgbComponent(1, value); }
  void SetBlueValue(float value) { SetRgbComponent(2, value); }
  float HueValue() const { return HsvComponent(0); }
  float SaturationValue() const { return HsvComponent(1); }
  float BrightnessValue() const { return HsvComponent(2); }
  void SetHueValue(float value) { SetHsvComponent(0, value); }
  void SetSaturationValue(float value) { SetHsvComponent(1, value); }
  void SetBrightnessValue(float value) { SetHsvComponent(2, value); }
  float HueShiftValue() const { return FilterValue(0); }
  float SaturationShiftValue() const { return FilterValue(1); }
  float ValueShiftValue() const { return FilterValue(2); }
  void SetHueShiftValue(float value) { SetFilterValue(0, value); }
  void SetSaturationShiftValue(float value) { SetFilterValue(1, value); }
  void SetValueShiftValue(float value) { SetFilterValue(2, value); }
  TColor PickerColor() const;
  void SetPickerColor(TColor colour);

  TPtr<TDynamicColumnLayoutView> mpColumn;
  TPtr<TPopUpMenu> mpCategoryMenu;
  TPtr<TPopUpMenu> mpColorMenu;
  int mSelectedCategory = 0;
  int mSelectedColor = 0;
  TPtr<TThemeBrowser> mpBrowser;
  TPtr<TSwitchableView> mpColorSwitcher;
  TPtr<TDynamicColumnLayoutView> mpRgbColumn;
  TPtr<TDynamicColumnLayoutView> mpHsvColumn;
  std::vector<TString> mTextureSets;
  TObservableBaseType<TString> mThemeName;

  TObservableBaseType<bool> mRgbMode{true};
  TPtr<TTextField> mpNameField;
  TPtr<TButton> mpSaveButton;
  TPtr<TButton> mpImportButton;
  TPtr<TButton> mpExportButton;
  TPtr<TButton> mpDeleteButton;
  TPtr<TButton> mpApplyButton;
  TPtr<TColorPicker> mpPicker;
  TPtr<TSwitchButton<bool>> mpModeSwitch;
  std::vector<TPtr<TDeviceSlider<float>>> mpRgbSliders;
  std::vector<TPtr<TDeviceSlider<float>>> mpHsvSliders;
  std::vector<TPtr<TDeviceSlider<float>>> mpFilterSliders;
  std::vector<TPtr<TDeviceSlider<float>>> mpGraphicsSliders;
  TPtr<TPopUpMenu> mpTextureMenu;
  // "Category", "Mode" and "Textures".
  std::vector<TViewPair*> mLabelledRows;
};
