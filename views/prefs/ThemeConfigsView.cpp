/*
 * Builds the theme pane and edits the instance's TSkinColors live. The menus, the picker and the
 * colour and filter sliders keep no values: linked getters and setters read and write the skin
 * colours at mSelectedCategory and mSelectedColor, or the filter fields. An edit changes the base
 * colour or the filter, has the shown colours computed again, refreshes all windows and then
 * rebuilds the swatch menu. Saving, importing and deleting work on files in the user's themes
 * folder and rebuild the browser afterwards. Without skin colours the setters do nothing and the
 * getters give neutral values.
 */
#include "views/prefs/ThemeConfigsView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/text/ReadableException.h"
#include "base/core/WeakPtr.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "dsp/converters/HexCharConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "document/xml/XmlFileInfo.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/colour/ColorPicker.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "views/prefs/PanelContainers.h"
#include "views/prefs/ThemeBrowserView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace {

constexpr int kThemeRowHeight = 18;
constexpr int kThemeLabelWidth = 68;
constexpr int kThemeValueWidth = 60;
constexpr int kThemeSliderWidth = 200;
constexpr int kThemeGraphicsSliderWidth = 118;
constexpr int kThemeButtonWidth = 68;
constexpr int kThemeSaveWidth = 46;
constexpr int kThemeApplyWidth = 64;
constexpr int kThemeCategoryWidth = 107;
constexpr int kThemeColorWidth = 125;
constexpr int kThemeModeWidth = 92;
constexpr int kThemeTextureWidth = 180;
constexpr int kThemeInvertLabelWidth = 50;
constexpr int kThemeSwatchWidth = 14;
constexpr int kThemeSwatchHeight = 12;
constexpr int kThemeBipolar = 1;
constexpr int kThemeFileBackground = 6;
constexpr int kThemeBrowserBackground = 2;
constexpr int kThemeNameBackground = 24;
constexpr int kThemeSwitchStyle = 5;
constexpr int kThemeModeStyle = 0;

const char16_t* const kThemeCategoryNames[TThemeConfigsView::kCategoryCount] = {u"Main", u"Pattern", u"Automation",
                                                                                 u"VU-Meters", u"Track Colors"};
const char16_t kThemeOverwriteText[] = u"The theme file '%s' already exists. Would you like to overwrite it?";
const char16_t kThemeOverwriteCaption[] = u"Overwrite existing theme file?";

TString ThemeText(const char16_t* text) { return ExpandProductPlaceholders(TString(text)); }

// The picker's custom colours, shared by every instance as the desktop's colour dialog would.
TObservableBaseType<TColor>* ThemeCustomPalette() {
  // Made at the first call and kept until the process ends, so the plain pointer stays valid for
  // as long as a picker uses it.
  static std::array<TObservableBaseType<TColor>, 16> palette;
  return palette.data();
}

// A true flag makes that direction stretch and its fixed size is then ignored, which is why
// callers pass 0 for it. ThemeFlexible(true, false, 0, 18) is a row that takes the spare width and
// stays 18 high.
TPtr<TSizePolicy> ThemeFlexible(bool width, bool height, int fixedWidth, int fixedHeight) {
  TLengthPolicy* horizontal = width ? static_cast<TLengthPolicy*>(new TDynamicLength(0, -1))
                                    : static_cast<TLengthPolicy*>(new TFixedLength(fixedWidth));
  TLengthPolicy* vertical = height ? static_cast<TLengthPolicy*>(new TDynamicLength(0, -1))
                                   : static_cast<TLengthPolicy*>(new TFixedLength(fixedHeight));
  return TPtr<TSizePolicy>(new TSizePolicy(horizontal, vertical));
}

// The value is either a linked value made for this slider or one of the skin colours' own
// observables, as in BuildGraphics.
TPtr<TDeviceSlider<float>> NewThemeSlider(TValue<float>* value, const TRange<float>& range, float defaultValue,
                                          int mode, const char16_t* label, int sliderWidth) {
  TPtr<TDeviceSlider<float>> slider = new TDeviceSlider<float>(value, range, defaultValue, mode);
  slider->SetLabelText(ThemeText(label));
  slider->SetLabelWidth(kThemeLabelWidth);
  slider->SetValueWidth(kThemeValueWidth);
  slider->SetSliderWidth(sliderWidth);
  // The three parts fill the row exactly: 68 + 200 + 60 = 328 for the colour sliders, 68 + 118 +
  // 60 = 246 for the graphics ones. FitLabels later moves the inner borders but keeps this sum.
  slider->SetSize(kThemeLabelWidth + sliderWidth + kThemeValueWidth, kThemeRowHeight);
  return slider;
}

// Minimum and maximum are the numbers shown, which may differ from the slider's own range: the
// saturation filter runs from -1 to 1 and reads -100 to 100. The converter comes back as a plain
// pointer, and callers wrap it in a TPtr at once.
TValueConverter<float>* NewThemeConverter(float minimum, float maximum, const char16_t* unit) {
  return new TValueConverter<float>({minimum, maximum}, TString(unit), TString(), TString(u"%.3f"), TString(u"%g"));
}

TButton* AddThemeButton(TView& parent, int width, const char16_t* text, const char16_t* tooltip,
                        std::function<void()> action) {
  TButton* button = parent.AddTextButton({0, 0}, {width, kThemeRowHeight}, ThemeText(text), std::move(action), nullptr);
  button->SetTooltip(ThemeText(tooltip));
  return button;
}

// Level 2 is what this pane passes for failures; successes go out with 0.
void ShowThemeError(const TReadableException& exception) { ShowStatusMessage(exception.Message(), 2); }

}  // namespace

// ---- building

TThemeConfigsView::TThemeConfigsView()
    : TTitledPreferencePaneView(u"Theme Preferences", u"Theme", u"Icons/PrefsThemes.bmp"),
      mTextureSets(TextureSetNames()) {
  SetSize(kWidth, kHeight);
  // The four builders append to this column in call order, which is the order of the sections from
  // top to bottom.
  mpColumn = NewColumnLayout();
  BuildThemeFiles();
  BuildColorSettings();
  BuildFilter();
  BuildGraphics();
  // Needs the sliders and labelled rows of every section, because the widest label among them sets
  // the common width. It therefore follows the last builder.
  FitLabels();
  InsertChild(mpColumn.Get(), ChildCount());
  mpColumn->SetSize(kDescriptionTextWidth + 8, kHeight);
  // Registered after building, since OnModeChanged uses the switcher and both slider columns.
  mRgbMode.AddDidChangeNotifier<&TThemeConfigsView::OnModeChanged>(this);
  if (TSkinColors* colors = TSkinColors::Instance()) {
    // The graphics sliders write straight into these three values, so the notifier is the one way
    // the pane learns that the windows need a refresh.
    for (TObservableBaseType<float>* value :
         {&colors->mButtonBevalAmount, &colors->mBodyBevalAmount, &colors->mContrastAdjustment}) {
      value->AddDidChangeNotifier<&TThemeConfigsView::OnGraphicsChanged>(this);
    }
  }
  // The browser selects rows only once somebody holds it.
  mpBrowser->Rebuild();
  // Gives the colour menu its first items; BuildColorSettings leaves it empty.
  RefreshColorList();
}

TThemeConfigsView::~TThemeConfigsView() {
  mRgbMode.RemoveDidChangeNotifier<&TThemeConfigsView::OnModeChanged>(this);
  // The skin colours can outlive this pane, and a notifier left behind would call into a destroyed
  // view. The same three values as in the constructor must be listed here.
  if (TSkinColors* colors = TSkinColors::Instance()) {
    for (TObservableBaseType<float>* value :
         {&colors->mButtonBevalAmount, &colors->mBodyBevalAmount, &colors->mContrastAdjustment}) {
      value->RemoveDidChangeNotifier<&TThemeConfigsView::OnGraphicsChanged>(this);
    }
  }
}

void TThemeConfigsView::BuildThemeFiles() {
  TPtr<TDynamicRowLayoutView> files = new TDynamicRowLayoutView();
  files->SetBackgroundStyle(kThemeFileBackground);
  files->SetMargins(4, 4, 4, 4);
  files->SetSpacing(1);
  files->SetSizePolicy(ThemeFlexible(true, true, 0, 0).Get());

  TPtr<TDynamicColumnLayoutView> list = new TDynamicColumnLayoutView();
  list->SetBackgroundStyle(kThemeBrowserBackground);
  list->SetMargins(2, 2, 2, 2);
  list->SetSpacing(2);
  list->SetSizePolicy(ThemeFlexible(true, true, 0, 0).Get());
  mpBrowser = new TThemeBrowser();
  mpBrowser->SetSizePolicy(ThemeFlexible(true, true, 0, 0).Get());
  // Runs for a theme that did load, before the browser refreshes the windows. The name field takes
  // the file's base name, so Save then proposes the loaded theme: "Dusk.xkvc" gives "Dusk".
  mpBrowser->mThemeLoaded = [this](const TString& path) {
    mThemeName.SetValue(ExtractFileBaseNameForPatterns(path, TThemeBrowser::ThemeFilePatterns()));
    RefreshControls();
  };
  list->InsertChild(mpBrowser.Get(), list->ChildCount());
  TPtr<TDynamicRowLayoutView> nameRow = new TDynamicRowLayoutView();
  nameRow->SetSpacing(2);
  nameRow->SetSizePolicy(ThemeFlexible(true, false, 0, kThemeRowHeight).Get());
  mpNameField = new TTextField(&mThemeName, kThemeNameBackground);
  mpNameField->SetSizePolicy(ThemeFlexible(true, false, 0, kThemeRowHeight).Get());
  nameRow->InsertChild(mpNameField.Get(), 0);
  mpSaveButton = AddThemeButton(*nameRow, kThemeSaveWidth, u"Save", u"Enter a name, then click to save the current theme.",
                                [this] { SaveTheme(mThemeName.Value()); });
  // Asked again as the field changes hands between typing and loading; SaveTheme tests for the
  // empty name too, as it does not rely on the button.
  mpSaveButton->SetEnableCondition([this] { return !mThemeName.Value().IsEmpty(); });
  list->InsertChild(nameRow.Get(), list->ChildCount());
  files->InsertChild(list.Get(), files->ChildCount());

  TPtr<TDynamicColumnLayoutView> buttons = new TDynamicColumnLayoutView();
  buttons->SetSpacing(2);
  buttons->SetSizePolicy(ThemeFlexible(false, true, kThemeButtonWidth, 0).Get());
  mpImportButton = AddThemeButton(*buttons, kThemeButtonWidth, u"Import", u"Load a theme from a file.",
                                  [this] { ImportTheme(); });
  mpExportButton = AddThemeButton(*buttons, kThemeButtonWidth, u"Export", u"Save current theme to a file.",
                                  [this] { ExportTheme(); });
  buttons->AddEmptyView({1, 4});
  mpDeleteButton = AddThemeButton(*buttons, kThemeButtonWidth, u"Delete", u"Delete the selected theme.",
                                  [this] { DeleteSelectedTheme(); });
  mpDeleteButton->SetEnableCondition([this] { return CanDeleteSelectedTheme(); });
  // The spring takes the height left below Delete, so the buttons stay together at the top.
  buttons->InsertChild(TPtr<TView>(new TDynamicLayoutView::TSpring()).Get(), buttons->ChildCount());
  files->InsertChild(buttons.Get(), files->ChildCount());
  mpColumn->InsertChild(files.Get(), mpColumn->ChildCount());
}

void TThemeConfigsView::BuildColorSettings() {
  TPtr<TUniformedColumnRack> group = NewSectionRack();
  group->InsertChild(NewDescriptionTextView(ThemeText(u"Color Settings")).Get(), 0);

  TPtr<TRowRack> choosers = new TRowRack();
  choosers->SetMargins(0, 0, 0, 0);
  choosers->SetSpacing(2, 0);
  // The menu shows what SelectedCategory returns and reports a choice through SetSelectedCategory.
  // A change made elsewhere appears once RefreshControls runs.
  mpCategoryMenu = new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TThemeConfigsView::SelectedCategory},
                                                            {this, &TThemeConfigsView::SetSelectedCategory}));
  std::vector<TString> categories;
  for (const char16_t* name : kThemeCategoryNames) {
    categories.push_back(ThemeText(name));
  }
  mpCategoryMenu->SetItems(categories);
  mpCategoryMenu->SetSize(kThemeCategoryWidth, kThemeRowHeight);
  choosers->InsertChild(mpCategoryMenu.Get(), choosers->ChildCount());
  mpColorMenu = new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TThemeConfigsView::SelectedColor},
                                                         {this, &TThemeConfigsView::SetSelectedColor}));
  mpColorMenu->SetSize(kThemeColorWidth, kThemeRowHeight);
  choosers->InsertChild(mpColorMenu.Get(), choosers->ChildCount());
  mpPicker = new TColorPicker(new TLinkedViewValue<TColor>(this, {this, &TThemeConfigsView::PickerColor},
                                                           {this, &TThemeConfigsView::SetPickerColor}),
                              ThemeCustomPalette());
  mpPicker->SetSize(kThemeRowHeight, kThemeRowHeight);
  mpPicker->SetTooltip(ThemeText(u"Click to pick a new color."));
  choosers->InsertChild(mpPicker.Get(), choosers->ChildCount());
  const TPtr<TViewPair> categoryRow = new TViewPair(ThemeText(u"Category"), choosers.Get(), kThemeLabelWidth);
  group->InsertChild(categoryRow.Get(), group->ChildCount());
  // Remembered for FitLabels, which lines these rows' labels up with those of the sliders.
  mLabelledRows.push_back(categoryRow.Get());

  mpModeSwitch = new TSwitchButton<bool>(&mRgbMode, kThemeModeStyle);
  mpModeSwitch->SetTexts(ThemeText(u"RGB"), ThemeText(u"HSV"));
  mpModeSwitch->SetSize(kThemeModeWidth, kThemeRowHeight);
  const TPtr<TViewPair> modeRow = new TViewPair(ThemeText(u"Mode"), mpModeSwitch.Get(), kThemeLabelWidth);
  group->InsertChild(modeRow.Get(), group->ChildCount());
  mLabelledRows.push_back(modeRow.Get());

  const auto column = [](std::vector<TPtr<TDeviceSlider<float>>>& sliders) {
    TPtr<TDynamicColumnLayoutView> view = new TDynamicColumnLayoutView();
    for (const TPtr<TDeviceSlider<float>>& slider : sliders) {
      view->InsertChild(slider.Get(), view->ChildCount());
    }
    // The size comes from the content, so it can be taken only after the sliders are inserted.
    view->SetSize(view->ContentSize().mX, view->ContentSize().mY);
    return view;
  };
  const TRange<float> unit(0.0f, 1.0f);
  // The order red, green, blue is for display; each slider reaches its channel through its own
  // getter and setter, not through its place in the list.
  mpRgbSliders = {
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::RedValue},
                                                 {this, &TThemeConfigsView::SetRedValue}),
                     unit, 1.0f, 0, u"Red", kThemeSliderWidth),
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::GreenValue},
                                                 {this, &TThemeConfigsView::SetGreenValue}),
                     unit, 1.0f, 0, u"Green", kThemeSliderWidth),
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::BlueValue},
                                                 {this, &TThemeConfigsView::SetBlueValue}),
                     unit, 1.0f, 0, u"Blue", kThemeSliderWidth)};
  for (const TPtr<TDeviceSlider<float>>& slider : mpRgbSliders) {
    // The channels run from 0 to 1 inside and are shown through the hex converter.
    slider->SetValueConverter(TPtr<TValueConverter<float>>(new THexCharConverter(true)).Get());
  }
  mpHsvSliders = {
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::HueValue},
                                                 {this, &TThemeConfigsView::SetHueValue}),
                     unit, 0.0f, 0, u"Hue", kThemeSliderWidth),
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::SaturationValue},
                                                 {this, &TThemeConfigsView::SetSaturationValue}),
                     unit, 0.0f, 0, u"Saturation", kThemeSliderWidth),
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::BrightnessValue},
                                                 {this, &TThemeConfigsView::SetBrightnessValue}),
                     unit, 0.0f, 0, u"Value", kThemeSliderWidth)};
  // Hue is kept as a fraction of the circle and shown in degrees, so 0.5 reads 180°. Saturation
  // and value keep the slider's own text.
  mpHsvSliders[0]->SetValueConverter(TPtr<TValueConverter<float>>(NewThemeConverter(0.0f, 360.0f, u"°")).Get());
  mpRgbColumn = column(mpRgbSliders);
  mpHsvColumn = column(mpHsvSliders);
  mpColorSwitcher = new TSwitchableView();
  // One column's size serves for both: each holds three sliders made with the same width and
  // height.
  mpColorSwitcher->SetSize(mpHsvColumn->Width(), mpHsvColumn->Height());
  mpColorSwitcher->InsertView(mpRgbColumn.Get(), 0);
  mpColorSwitcher->InsertView(mpHsvColumn.Get(), 1);
  // Gives the switcher a page to show before the first mode change; from then on OnModeChanged
  // picks it.
  mpColorSwitcher->ShowView(mpRgbColumn.Get());
  group->InsertChild(mpColorSwitcher.Get(), group->ChildCount());
  mpColumn->InsertChild(group.Get(), mpColumn->ChildCount());
}

void TThemeConfigsView::BuildFilter() {
  TPtr<TUniformedColumnRack> group = NewSectionRack();
  group->InsertChild(NewDescriptionTextView(ThemeText(u"Global Color Filter")).Get(), 0);
  // These ranges must agree with the limits in SetFilterValue: 180 for hue, 1 for saturation, 0.5
  // for value. A wider slider would be cut back there.
  mpFilterSliders = {
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::HueShiftValue},
                                                 {this, &TThemeConfigsView::SetHueShiftValue}),
                     {-180.0f, 180.0f}, 0.0f, kThemeBipolar, u"Hue", kThemeSliderWidth),
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::SaturationShiftValue},
                                                 {this, &TThemeConfigsView::SetSaturationShiftValue}),
                     {-1.0f, 1.0f}, 0.0f, kThemeBipolar, u"Saturation", kThemeSliderWidth),
      NewThemeSlider(new TLinkedViewValue<float>(this, {this, &TThemeConfigsView::ValueShiftValue},
                                                 {this, &TThemeConfigsView::SetValueShiftValue}),
                     {-0.5f, 0.5f}, 0.0f, kThemeBipolar, u"Value", kThemeSliderWidth)};
  // Hue is already held in degrees here, unlike the hue of a single colour, so its shown range
  // equals its value range. The next two show hundredths: a value offset of 0.25 reads 25.
  mpFilterSliders[0]->SetValueConverter(TPtr<TValueConverter<float>>(NewThemeConverter(-180.0f, 180.0f, u"°")).Get());
  mpFilterSliders[1]->SetValueConverter(TPtr<TValueConverter<float>>(NewThemeConverter(-100.0f, 100.0f, u"")).Get());
  mpFilterSliders[2]->SetValueConverter(TPtr<TValueConverter<float>>(NewThemeConverter(-50.0f, 50.0f, u"")).Get());
  for (const TPtr<TDeviceSlider<float>>& slider : mpFilterSliders) {
    group->InsertChild(slider.Get(), group->ChildCount());
  }
  TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
  TPtr<TSwitchButton<bool>> invert = new TSwitchButton<bool>(
      new TLinkedViewValue<bool>(this, {this, &TThemeConfigsView::Inverted}, {this, &TThemeConfigsView::SetInverted}),
      kThemeSwitchStyle);
  invert->SetSize(kThemeRowHeight, kThemeRowHeight);
  row->InsertChild(TPtr<TView>(new TSwitchButtonViewPair<bool>(ThemeText(u"Invert"), invert.Get(),
                                                               kThemeInvertLabelWidth))
                       .Get(),
                   0);
  // Takes up the spare width between the switch and Apply, which pushes the button to the right
  // edge.
  row->InsertChild(TPtr<TView>(new TDynamicLayoutView::THorizontalSpring()).Get(), row->ChildCount());
  mpApplyButton = AddThemeButton(*row, kThemeApplyWidth, u"Apply", u"", [this] { ApplyFilter(); });
  row->SetSize(kDescriptionTextWidth, kThemeRowHeight);
  group->InsertChild(row.Get(), group->ChildCount());
  mpColumn->InsertChild(group.Get(), mpColumn->ChildCount());
}

void TThemeConfigsView::BuildGraphics() {
  TPtr<TUniformedColumnRack> group = NewSectionRack();
  group->InsertChild(NewDescriptionTextView(ThemeText(u"Graphics")).Get(), 0);
  TSkinColors* colors = TSkinColors::Instance();
  // With no skin colours the list stays empty and FitLabels simply finds no sliders in it. The
  // texture menu is built in either case, since its getter copes with missing colours.
  if (colors) {
    mpGraphicsSliders = {
        NewThemeSlider(&colors->mButtonBevalAmount, {1.0f, 2.0f}, 1.25f, 0, u"Knob shade", kThemeGraphicsSliderWidth),
        NewThemeSlider(&colors->mBodyBevalAmount, {1.0f, 2.0f}, 1.25f, 0, u"Body shade", kThemeGraphicsSliderWidth),
        NewThemeSlider(&colors->mContrastAdjustment, {-0.5f, 0.5f}, 0.0f, kThemeBipolar, u"Contrast",
                       kThemeGraphicsSliderWidth)};
    for (const TPtr<TDeviceSlider<float>>& slider : mpGraphicsSliders) {
      group->InsertChild(slider.Get(), group->ChildCount());
    }
  }
  group->AddEmptyView({4, 4});
  mpTextureMenu = new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TThemeConfigsView::TextureChoice},
                                                           {this, &TThemeConfigsView::SetTextureChoice}));
  // The menu index is the index into mTextureSets, so the list must keep its order while the menu
  // exists. Entry 0 is "None", set apart by the separator.
  mpTextureMenu->SetItems(mTextureSets);
  mpTextureMenu->mSeparatorAfterFirst = true;
  mpTextureMenu->SetShowIncDecButtons(true);
  mpTextureMenu->SetSize(kThemeTextureWidth, kThemeRowHeight);
  const TPtr<TViewPair> texturesRow = new TViewPair(ThemeText(u"Textures"), mpTextureMenu.Get(), kThemeLabelWidth);
  group->InsertChild(texturesRow.Get(), group->ChildCount());
  mLabelledRows.push_back(texturesRow.Get());
  mpColumn->InsertChild(group.Get(), mpColumn->ChildCount());
}

void TThemeConfigsView::FitLabels() {
  std::vector<TDeviceSlider<float>*> sliders;
  for (const std::vector<TPtr<TDeviceSlider<float>>>* group : {&mpRgbSliders, &mpHsvSliders, &mpFilterSliders,
                                                               &mpGraphicsSliders}) {
    for (const TPtr<TDeviceSlider<float>>& slider : *group) {
      sliders.push_back(slider.Get());
    }
  }
  // Starts at the width the rows were built with and is handed on from label to label, so one
  // result covers sliders and rows alike.
  int width = kThemeLabelWidth;
  for (const TDeviceSlider<float>* slider : sliders) {
    width = LabelColumnWidth({slider->Label()->Text()}, slider->Label()->mFontRole, width);
  }
  for (const TViewPair* row : mLabelledRows) {
    width = LabelColumnWidth({row->Label()->Text()}, row->Label()->FontRole(), width);
  }
  for (TDeviceSlider<float>* slider : sliders) {
    // The slider gives up what its label gains, so the row keeps its total width. If the widest
    // label needs 80 instead of 68, a 200 wide slider becomes 188. This must come before
    // SetLabelWidth, because the difference is taken from the old label width.
    slider->SetSliderWidth(slider->SliderWidth() - (width - slider->LabelWidth()));
    slider->SetLabelWidth(width);
  }
  FitLabelColumn(mLabelledRows, width);
}

// ---- skin changes

void TThemeConfigsView::OnSkinChanged() { RefreshColorList(); }

void TThemeConfigsView::OnFontsChanged() { RefreshColorList(); }

void TThemeConfigsView::RefreshControls() {
  // Makes the linked controls ask their getters again; without it they would go on showing the
  // values from before the change.
  RefreshLinkedValues();
  Invalidate();
}

// True shows the RGB column, false the HSV one. Both edit the same base colour, so the refresh
// lets the column coming into view show edits made in the other.
void TThemeConfigsView::OnModeChanged() {
  mpColorSwitcher->ShowView(mRgbMode.Value() ? static_cast<TView*>(mpRgbColumn.Get())
                                             : static_cast<TView*>(mpHsvColumn.Get()));
  RefreshControls();
}

// The slider has already stored the new value, so what remains is to tint the textures and redraw.
void TThemeConfigsView::OnGraphicsChanged() { RefreshSkinInAllWindows(); }

TColor TThemeConfigsView::SwatchFill(const TColor& colour) {
  // Pure black turns into (1, 1, 1), which looks the same but keeps the fill from being exactly
  // (0, 0, 0). SwatchFrame likewise stays at 1 or above when it darkens.
  return colour.mRed == 0 && colour.mGreen == 0 && colour.mBlue == 0 ? TColor(1, 1, 1) : colour;
}

TColor TThemeConfigsView::SwatchFrame(const TColor& valueBoxBack) {
  const auto channel = [&](uint8_t value) -> uint8_t {
    // The brightness of the whole colour decides the direction, so the three channels move the
    // same way. On a bright back the frame gets darker: 200 becomes 150, 52 becomes 2, and 51 or
    // less stops at 1 instead of wrapping round in the byte.
    if (RgbToHsv(valueBoxBack).mValue > 0.5f) {
      return value < 52 ? 1 : uint8_t(value - 50);
    }
    // On a dark back the frame gets lighter by 50, so 40 becomes 90. The sum is made as an int and
    // held at 255 before it goes back into a byte.
    return uint8_t(std::min(255, value + 50));
  };
  return TColor(channel(valueBoxBack.mRed), channel(valueBoxBack.mGreen), channel(valueBoxBack.mBlue));
}

void TThemeConfigsView::RefreshColorList() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors || !mpColorMenu) {
    return;
  }
  const int count = TSkinColors::GroupSize(mSelectedCategory);
  // The index may come from a larger group. If colour 7 was selected and the new group has 5
  // entries, the selection falls back to the first.
  if (mSelectedColor >= count) {
    mSelectedColor = 0;
  }
  // The frame depends on the skin's value box colour, so a theme change alters every swatch even
  // where the listed colour stays the same.
  const TColor frame = SwatchFrame(colors->mValueBox_Back.Value());
  std::vector<TString> names;
  std::vector<TPtr<TBitmap>> swatches;
  for (int i = 0; i < count; ++i) {
    names.push_back(TString(TSkinColors::ColorName(mSelectedCategory, i, TSkinColors::kDisplayName)));
    TPtr<TCustomBitmap> swatch = new TCustomBitmap({kThemeSwatchWidth, kThemeSwatchHeight});
    swatch->Load();
    // A swatch whose image cannot be had is still added below, unpainted, because bitmaps and
    // names are matched by index.
    if (TSurface* image = swatch->Image()) {
      const TPointT<int> size = image->Size();
      image->FillRect({0, 0, size.mX, size.mY}, frame, 1.0f);
      // Painted over the frame, one pixel in on each side: a 14 by 12 image keeps a border of one
      // pixel around a 12 by 10 field. The colour is the shown one, with the filter applied.
      image->FillRect({1, 1, size.mX - 2, size.mY - 2}, SwatchFill(colors->ColorAt(mSelectedCategory, i).Value()),
                      1.0f);
    }
    swatches.emplace_back(swatch.Get());
  }
  mpColorMenu->SetItemsWithBitmaps(swatches, names);
  RefreshControls();
}

// ---- the colour model

void TThemeConfigsView::SetSelectedCategory(int category) {
  if (category < 0 || category >= kCategoryCount) {
    return;
  }
  // The colour index is left as it is; RefreshColorList resets it when the new group is too small
  // for it.
  mSelectedCategory = category;
  RefreshColorList();
}

void TThemeConfigsView::SetSelectedColor(int color) {
  // Checked against the group selected now, as the index is later used to look up colours without
  // another test.
  if (color < 0 || color >= TSkinColors::GroupSize(mSelectedCategory)) {
    return;
  }
  mSelectedColor = color;
  RefreshControls();
}

float TThemeConfigsView::RgbComponent(int component) const {
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return 0.0f;
  }
  // Worked out from the base colour rather than the shown one, so moving the global filter does
  // not shift these sliders.
  const TFloatRgb rgb = HsvToRgb(colors->BaseHsvAt(mSelectedCategory, mSelectedColor));
  return component == 0 ? rgb.mRed : component == 1 ? rgb.mGreen : rgb.mBlue;
}

void TThemeConfigsView::SetRgbComponent(int component, float value) {
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  // A reference into the skin colours: assigning to it below changes the stored base colour
  // itself.
  THsvColor& base = colors->BaseHsvAt(mSelectedCategory, mSelectedColor);
  TFloatRgb rgb = HsvToRgb(base);
  (component == 0 ? rgb.mRed : component == 1 ? rgb.mGreen : rgb.mBlue) = std::clamp(value, 0.0f, 1.0f);
  // The colour is taken apart into RGB, one channel is replaced, and the whole is turned back.
  // From pure red (hue 0), setting green to 1 gives yellow with hue 1/6, so one RGB slider can
  // move several HSV values.
  base = RgbToHsvCore(rgb);
  UpdateSelectedColor();
}

float TThemeConfigsView::HsvComponent(int component) const {
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return 0.0f;
  }
  // No conversion is needed here, since the base colour is stored as HSV; hue is a fraction from 0
  // to 1, not degrees.
  const THsvColor& base = colors->BaseHsvAt(mSelectedCategory, mSelectedColor);
  return component == 0 ? base.mHue : component == 1 ? base.mSaturation : base.mValue;
}

void TThemeConfigsView::SetHsvComponent(int component, float value) {
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  THsvColor& base = colors->BaseHsvAt(mSelectedCategory, mSelectedColor);
  (component == 0 ? base.mHue : component == 1 ? base.mSaturation : base.mValue) = std::clamp(value, 0.0f, 1.0f);
  // The named component was written in place without a trip through RGB, so the other two keep
  // their exact values. A hue set while saturation is 0 is thus still stored.
  UpdateSelectedColor();
}

TColor TThemeConfigsView::PickerColor() const {
  const TSkinColors* colors = TSkinColors::Instance();
  return colors ? colors->ColorAt(mSelectedCategory, mSelectedColor).Value() : TColor();
}

void TThemeConfigsView::SetPickerColor(TColor colour) {
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  // A picked colour replaces all three base components at once and then goes the same way as a
  // slider edit.
  colors->BaseHsvAt(mSelectedCategory, mSelectedColor) = RgbToHsv(colour);
  UpdateSelectedColor();
}

void TThemeConfigsView::UpdateSelectedColor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  // Just the selected colour is computed again, as no other base colour has changed; a filter
  // change goes through AfterFilterChange, which does the whole set. This has to precede the
  // refreshes, which draw the shown colours.
  colors->ApplyAdjustmentTo(mSelectedCategory, mSelectedColor);
  RefreshSkinInAllWindows();
  RefreshColorList();
}

float TThemeConfigsView::FilterValue(int which) const {
  const TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return 0.0f;
  }
  // The numbering 0 hue, 1 saturation, otherwise value is shared with SetFilterValue, and both
  // must change together.
  return which == 0 ? colors->mHueShift : which == 1 ? colors->mSaturationOffset : colors->mValueOffset;
}

void TThemeConfigsView::SetFilterValue(int which, float value) {
  TSkinColors* colors = TSkinColors::Instance();
  // Tested before the clamp, which would let a NaN through because its comparisons are false. An
  // infinite value is dropped as well instead of ending up at the limit.
  if (!colors || !std::isfinite(value)) {
    return;
  }
  float& field = which == 0 ? colors->mHueShift : which == 1 ? colors->mSaturationOffset : colors->mValueOffset;
  const float limit = which == 0 ? 180.0f : which == 1 ? 1.0f : 0.5f;
  // A hue of 200 becomes 180, a value offset of -0.8 becomes -0.5.
  value = std::clamp(value, -limit, limit);
  // An unchanged value stops here, so a slider held at its limit does not recompute the colours
  // and redraw all windows again and again.
  if (!AssignIfChanged(field, value)) {
    return;
  }
  AfterFilterChange();
}

bool TThemeConfigsView::Inverted() const {
  const TSkinColors* colors = TSkinColors::Instance();
  return colors && colors->mInverted;
}

void TThemeConfigsView::SetInverted(bool inverted) {
  TSkinColors* colors = TSkinColors::Instance();
  // Setting the state it already has would cost a full recompute and redraw for nothing.
  if (!colors || colors->mInverted == inverted) {
    return;
  }
  colors->mInverted = inverted;
  AfterFilterChange();
}

// The filter acts on the whole set, so the colours are all adjusted before the windows draw and
// before the swatches are painted from them.
void TThemeConfigsView::AfterFilterChange() {
  if (TSkinColors* colors = TSkinColors::Instance()) {
    colors->ApplyAdjustments();
  }
  RefreshSkinInAllWindows();
  RefreshColorList();
}

void TThemeConfigsView::ApplyFilter() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  // Must run while the filter fields still hold their values; after the resets below it would
  // apply a neutral filter and the user's adjustment would be lost.
  colors->ApplyAdjustments();
  colors->mHueShift = 0.0f;
  colors->mSaturationOffset = 0.0f;
  colors->mValueOffset = 0.0f;
  colors->mContrast = 0.0f;
  colors->mInverted = false;
  // Follows the resets, so the base colours are stored at a point where the filter is neutral and
  // the filter sliders return to zero in the refresh.
  colors->StoreBaseHsv();
  RefreshSkinInAllWindows();
  RefreshColorList();
}

// ---- textures

std::vector<TString> TThemeConfigsView::TextureSetNames() {
  TDirectory folder = ResourceBaseDirectory();
  folder.Append(TString(u"Skin/Textures"));
  // A missing folder gives an empty list, and the menu then offers "None" alone.
  TStringDeque found = folder.Exists() ? folder.SubDirectoryNames(TString(u"*"), nullptr) : TStringDeque();
  std::sort(found.begin(), found.end(), [](const TString& a, const TString& b) {
    // Orders by plain UTF-16 code units, so capitals come before small letters: "Zinc" stands
    // before "alpha". This differs from the natural order of the theme browser.
    return std::u16string_view(a.Chars()) < std::u16string_view(b.Chars());
  });
  // Put in after sorting, so it stays at index 0, the entry TextureChoice falls back to.
  std::vector<TString> names{TString(u"None")};
  for (const TString& name : found) {
    // Folders of version control systems are no texture sets, though they may lie beside them.
    if (name != TString(u".svn") && name != TString(u".git")) {
      names.push_back(name);
    }
  }
  return names;
}

int TThemeConfigsView::TextureChoice() const {
  const TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return 0;
  }
  const TString& current = colors->mTextureSet.Value();
  for (size_t i = 0; i < mTextureSets.size(); ++i) {
    // Equal apart from case. The length test is what keeps a stored "Wood" from matching a folder
    // "Woodgrain".
    if (mTextureSets[i].Length() == current.Length() && mTextureSets[i].StartsWithNoCase(current)) {
      return int(i);
    }
  }
  // A stored set that is not among the folders found shows as "None"; the stored name itself is
  // not touched.
  return 0;
}

void TThemeConfigsView::SetTextureChoice(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors || index < 0 || index >= int(mTextureSets.size())) {
    return;
  }
  const TString& set = mTextureSets[size_t(index)];
  // Tested before anything is stored, so an incomplete set leaves the current choice in place.
  if (!TSkin::IsTextureSetComplete(set)) {
    ShowStatusMessage(ThemeText(u"The chosen texture set is incomplete: some bitmaps are missing. Switching back to "
                                u"the previous set."),
                      2);
    // The menu may already show the rejected entry; the refresh makes it ask TextureChoice again,
    // which gives the previous set.
    RefreshControls();
    return;
  }
  // LoadTextures is given no name, so the choice is stored before the call.
  colors->mTextureSet.SetValue(set);
  if (TSkin* skin = TSkin::Current()) {
    try {
      skin->LoadTextures();
    } catch (const TReadableException& exception) {
      ShowThemeError(exception);
    }
  }
  // Reached after a failed load too, so the windows redraw with whatever textures the skin then
  // has.
  RefreshSkinInAllWindows();
  RefreshControls();
}

// ---- the theme files

TString TThemeConfigsView::ThemeExtension() {
  TString extension = ThemeFilePattern();
  // Takes the star out of the pattern: "*.xkvc" leaves ".xkvc", ready to be put after a theme
  // name.
  extension.RemoveAll(TString(u"*"));
  return extension;
}

bool TThemeConfigsView::MakeUserThemesFolder() {
  const TDirectory folder = TThemeBrowser::UserThemesDirectory();
  // Creation is tried only when the folder is missing. On failure the user has been told here, so
  // callers can return without a message of their own.
  if (folder.Exists() || folder.Create(true)) {
    return true;
  }
  ShowStatusMessage(FormatWithString(ThemeText(u"Failed to create the folder '%s'."), folder.Path()), 2);
  return false;
}

bool TThemeConfigsView::MayWriteTheme(const TString& target) {
  // With no file at the target nothing is asked. Otherwise just the answer 1 lets the write go on,
  // so No and Cancel both stop it.
  return !FileExists(target) ||
         AskYesNoCancel(FormatWithString(ThemeText(kThemeOverwriteText), target), ThemeText(kThemeOverwriteCaption)) == 1;
}

void TThemeConfigsView::SaveTheme(const TString& name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  // The folder comes last in the test, so an empty name or missing skin colours do not leave a new
  // folder behind.
  if (name.IsEmpty() || !colors || !MakeUserThemesFolder()) {
    return;
  }
  // The name becomes a file in the themes folder, never a path elsewhere.
  if (name.Find(TString(u"/")) >= 0 || name == TString(u".") || name == TString(u"..")) {
    ShowStatusMessage(FormatWithString(ThemeText(u"'%s' is no valid theme name."), name), 2);
    return;
  }
  // The name "Dusk" with the pattern "*.xkvc" becomes "Dusk.xkvc" directly in the user's folder.
  const TString target = TThemeBrowser::UserThemesDirectory().Path() + name + ThemeExtension();
  if (!MayWriteTheme(target)) {
    return;
  }
  try {
    colors->SaveToXmlFile(target, 0);
    ShowStatusMessage(FormatWithString(ThemeText(u"Saved theme '%s'."), target), 0);
    // The new file has no row until the browser has read the folder again, so the rebuild must
    // come before the selection. Neither happens when saving throws.
    mpBrowser->Rebuild();
    mpBrowser->SelectUserTheme(name);
  } catch (const TReadableException& exception) {
    ShowThemeError(exception);
  }
  RefreshControls();
}

void TThemeConfigsView::ImportTheme() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TStringDeque patterns{ThemeFilePattern()};
  if (ThemeFilePattern() != TString(u"*.xml")) {
    patterns.push_back(TString(u"*.xml"));
  }
  // The dialog answers later, and the pane may have been closed by then; the weak pointer is then
  // null and the answer is dropped.
  const TWeakPtr<TThemeConfigsView> self(this);
  ShowOpenFileDialogAsync(patterns, TDirectory(), TString(), ThemeText(u"Import a theme"),
                          [self](const TString& path) {
                            // An empty path is taken as no file chosen and nothing is imported.
                            if (TThemeConfigsView* view = self.Get(); view && !path.IsEmpty()) {
                              view->ImportThemeFile(path);
                            }
                          });
}

void TThemeConfigsView::ImportThemeFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  try {
    // Checked before anything is asked or copied; the live colours load only from the copy.
    TString rootName;
    int version = 0;
    TString error;
    if (!ReadXmlFileInfo(path, rootName, version, error) || rootName != colors->DocumentTypeName()) {
      throw TReadableException(
          ThemeText(u"The given file is not a valid $MProductString color theme file. Import failed."));
    }
    if (!MakeUserThemesFolder()) {
      // MakeUserThemesFolder has already reported the failure. Leaving here also skips the refresh
      // below, which is fine because no colour has changed yet.
      return;
    }
    const TStringDeque patterns = TThemeBrowser::ThemeFilePatterns();
    // Removes the extension that the patterns name, so an imported "Dusk.xml" is stored under the
    // name "Dusk" with this program's own extension.
    const TString name = ExtractFileBaseNameForPatterns(path, patterns);
    const TString target = TThemeBrowser::UserThemesDirectory().Path() + name + ThemeExtension();
    if (!MayWriteTheme(target)) {
      return;
    }
    // A file picked from the user's folder can be its own target; it is then loaded without being
    // copied onto itself.
    if (target != path && !CopyFileOrFolder(path, target)) {
      throw TReadableException(FormatWithString(ThemeText(u"Failed to copy the theme to '%s'."), target));
    }
    LoadThemeIntoSkin(target);
    // Lists the copy that has just been made; the browser does not notice new files by itself.
    mpBrowser->Rebuild();
    mThemeName.SetValue(name);
    ShowStatusMessage(FormatWithString(ThemeText(u"Imported theme '%s'."), path), 0);
  } catch (const TReadableException& exception) {
    ShowThemeError(exception);
  }
  // Runs after an error as well, because a load that fails late may already have changed the live
  // colours.
  RefreshSkinInAllWindows();
  RefreshColorList();
}

void TThemeConfigsView::ExportTheme() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  // The text in the name field is the proposed file name, with "Untitled" when it is empty.
  const TString proposed = mThemeName.Value().IsEmpty() ? TString(u"Untitled") : mThemeName.Value();
  ShowSaveFileDialogAsync({ThemeFilePattern()}, TDirectory(), proposed, ThemeText(u"Export the current theme"),
                          [](const TString& path) {
                            if (!path.IsEmpty()) {
                              ExportThemeFile(path);
                            }
                          });
}

void TThemeConfigsView::ExportThemeFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The colours written are the ones in use when the user chose, not when the dialog opened.
  TSkinColors* colors = TSkinColors::Instance();
  if (!colors) {
    return;
  }
  try {
    colors->SaveToXmlFile(path, 0);
    ShowStatusMessage(FormatWithString(ThemeText(u"Exported theme '%s'."), path), 0);
  } catch (const TReadableException& exception) {
    ShowThemeError(exception);
  }
}

bool TThemeConfigsView::CanDeleteSelectedTheme() const {
  const TString path = mpBrowser ? mpBrowser->SelectedThemePath() : TString();
  if (path.IsEmpty()) {
    return false;
  }
  // Both sides are directory paths, so a theme in a sub-folder of the user's folder may be deleted
  // as well, while a bundled theme fails the comparison.
  const TString folder = ExtractDirectory(path).Path();
  const TString user = TThemeBrowser::UserThemesDirectory().Path();
  return folder.Length() >= user.Length() && folder.StartsWithNoCase(user);
}

void TThemeConfigsView::DeleteSelectedTheme() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The same test enables the button, but the selection can change before the click is handled, so
  // it is made again.
  if (!CanDeleteSelectedTheme()) {
    return;
  }
  // Taken before the question is asked, so the file named in the question is the file that is
  // moved.
  const TString path = mpBrowser->SelectedThemePath();
  // The move is tried only after a yes, and the error shows only when that move failed; a refusal
  // leads to neither.
  if (AskYesNo(FormatWithString(ThemeText(u"Are you sure that you want to send '%s' to the Recycle Bin?"), path),
               ThemeText(u"Confirm File Delete")) == 1 &&
      !MoveToRecycleBin(path)) {
    ShowStatusMessage(FormatWithString(ThemeText(u"Failed to delete theme '%s' (unknown error)!"), path), 2);
  }
  // Reads the folders again in each case, so the list agrees with the disk. The refresh after it
  // follows the selection left by the rebuild.
  mpBrowser->Rebuild();
  RefreshControls();
}
