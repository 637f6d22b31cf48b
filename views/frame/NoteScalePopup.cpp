/*
 * Turns the bound tuning values into one line of text and a menu that edits them. Every route
 * writes to the observed values and not to the text: the menu actions and the wheel steps change a
 * value, its notifier runs UpdateDisplayText, and that sets the observable the box shows. MTS-ESP
 * outranks Scala, and Scala outranks the built-in scales, both in the text and in what the menu
 * enables. The two toggles keep those sources exclusive by switching the other one off when theirs
 * goes on.
 */
#include "views/frame/NoteScalePopup.h"

#include "app/application/MenuEntry.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteScale.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/menus/PopUpMenuDummy.h"

#include <array>

namespace {

// One submenu: its title and the range of ScaleTable indices it lists, with both ends included.
struct TScaleGroup {
  const char16_t* mName;
  int mFirst;
  int mLast;
};

// The ranges must join without gaps or overlap, since a scale outside them gets no submenu entry.
// They start at 3 because MenuEntries lists 0 to 2 at the top level, and they end at kLastScale: 3
// + 33 = 36 scales.
constexpr std::array<TScaleGroup, 5> kScaleGroups{{
    {u"5-tone Scales", 3, 5},
    {u"6-tone Scales", 6, 11},
    {u"7-tone Scales", 12, 31},
    {u"8-tone Scales", 32, 34},
    {u"9-tone Scales", 35, 35},
}};

}  // namespace

TNoteScalePopUpMenu::TNoteScalePopUpMenu(TValue<bool>* mtsEspEnabled, TValue<bool>* scalaEnabled,
                                         TConstValue<TString>* tuningName, TAction loadScalaTuning,
                                         TValue<int>* scale)
    : mpMtsEspEnabled(mtsEspEnabled),
      mpScalaEnabled(scalaEnabled),
      mpTuningName(tuningName),
      mpScale(scale),
      mLoadScalaTuning(std::move(loadScalaTuning)) {
  // The box receives the address of mDisplayText, so UpdateDisplayText needs no call into the box.
  // It must exist before SetSize below, because OnResized dereferences mpBox.
  mpBox = new TPopUpMenuDummy(&mDisplayText, [this] { OpenMenu(); }, 0);
  mpBox->SetStepActions([this] { StepScale(1); }, [this] { StepScale(-1); });
  mpBox->SetSize(kBoxWidth, kBoxHeight);
  InsertChild(mpBox.Get(), 0);
  SetSize(kBoxWidth, kBoxHeight);
  // Each value may be null and is then not observed. They share one handler because a change in
  // one of them can alter which source supplies the text.
  if (scale) {
    scale->AddDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
  if (scalaEnabled) {
    scalaEnabled->AddDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
  if (tuningName) {
    tuningName->AddDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
  if (mtsEspEnabled) {
    mtsEspEnabled->AddDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
  // The owner can set mMasterScaleName only after construction, so with MTS-ESP already on this
  // first text is "MTS-ESP n/a" until a later update.
  UpdateDisplayText();
  StartTimer(kTimerMs);
}

// Mirrors the registrations of the constructor. The values are held weakly, so one that died
// earlier is skipped here.
TNoteScalePopUpMenu::~TNoteScalePopUpMenu() {
  StopTimer();
  if (TValue<int>* scale = mpScale.Get()) {
    scale->RemoveDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
  if (TValue<bool>* scala = mpScalaEnabled.Get()) {
    scala->RemoveDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
  if (TConstValue<TString>* name = mpTuningName.Get()) {
    name->RemoveDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
  if (TValue<bool>* mts = mpMtsEspEnabled.Get()) {
    mts->RemoveDidChangeNotifier<&TNoteScalePopUpMenu::UpdateDisplayText>(this);
  }
}

// A value that is gone reads as false, which lets the callers treat it as a source that is
// switched off.
bool TNoteScalePopUpMenu::ReadBool(const TWeakPtr<TValue<bool>>& value) const {
  const TValue<bool>* live = value.Get();
  return live && live->Value();
}

// A missing value gives 0, the index of "No scale".
int TNoteScalePopUpMenu::ScaleIndex() const {
  const TValue<int>* scale = mpScale.Get();
  return scale ? scale->Value() : 0;
}

void TNoteScalePopUpMenu::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpBox->SetSize(Width(), Height());
  // The width decides between the long and the short scale names.
  UpdateDisplayText();
}

void TNoteScalePopUpMenu::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpBox->SetEnabled(IsEnabled());
}

// The master's name comes from a query and has no notifier, so it is polled. The other sources
// report their own changes and need no tick.
void TNoteScalePopUpMenu::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A master may change its scale at any time.
  if (ReadBool(mpMtsEspEnabled)) {
    UpdateDisplayText();
  }
}

TString TNoteScalePopUpMenu::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ReadBool(mpMtsEspEnabled) || ReadBool(mpScalaEnabled)) {
    return mDisplayText.Value();
  }
  return ExpandProductPlaceholders(
      TString(u"When enabled, the instrument will be forced to use a specific transpose scale, or is using a custom "
              u"Scala tuning or the global MTS ESP app."));
}

// Checks the sources in order of rank; the first that is on decides the text, even if it has no
// name to show.
void TNoteScalePopUpMenu::UpdateDisplayText() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TString text;
  const int scale = ScaleIndex();
  if (ReadBool(mpMtsEspEnabled)) {
    const std::optional<TString> master = mMasterScaleName ? mMasterScaleName() : std::nullopt;
    text = master ? TString(u"MTS: ") + *master : TString(u"MTS-ESP n/a");
  } else if (ReadBool(mpScalaEnabled)) {
    const TConstValue<TString>* name = mpTuningName.Get();
    const TString tuning = name ? name->Value() : TString();
    // A tuning that is gone or has an empty name still gets a readable text.
    text = TString(u"Scala: ") + (tuning.IsEmpty() ? TString(u"Custom Tuning ") : tuning);
  } else if (scale >= 1 && scale <= kLastScale) {
    const TScaleTableRow& row = ScaleTable()[size_t(scale)];
    // A width of exactly 120 already shows the long name and 119 the short one; the initial width
    // of 152 gives long names.
    text = TString(Width() >= kLongNamesFromWidth ? row.mName : row.mShortName);
  } else {
    text = TString(u"No scale/tuning");
  }
  // Timer ticks mostly find the same text; comparing first keeps them from setting the observable
  // again.
  if (!(text == mDisplayText.Value())) {
    mDisplayText.SetValue(text);
  }
}

// Moves by one and stops at the ends without wrapping: 34 goes up to 35 and stays there, 1 goes
// down to 0 and stays there.
void TNoteScalePopUpMenu::StepScale(int delta) {
  TValue<int>* scale = mpScale.Get();
  if (!scale) {
    return;
  }
  const int current = scale->Value();
  if ((delta > 0 && current >= kLastScale) || (delta < 0 && current < 1)) {
    return;
  }
  scale->SetValue(current + delta);
}

// Stores the index unchecked; the menu entries pass 0 to 35.
void TNoteScalePopUpMenu::ChooseScale(int scale) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TValue<int>* value = mpScale.Get()) {
    value->SetValue(scale);
  }
}

void TNoteScalePopUpMenu::ToggleScala() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TValue<bool>* scala = mpScalaEnabled.Get();
  if (!scala) {
    return;
  }
  // Only switching on affects MTS-ESP; switching Scala off leaves it as it was. While both are on
  // for a moment, the text shows MTS-ESP, as it ranks higher.
  scala->SetValue(!scala->Value());
  TValue<bool>* mts = mpMtsEspEnabled.Get();
  if (scala->Value() && mts) {
    mts->SetValue(false);
  }
}

void TNoteScalePopUpMenu::ToggleMtsEsp() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TValue<bool>* mts = mpMtsEspEnabled.Get();
  if (!mts) {
    return;
  }
  mts->SetValue(!mts->Value());
  if (!mts->Value()) {
    return;
  }
  // An unset query counts as no running master. The notice does not undo the switch: MTS-ESP stays
  // on and Scala is still turned off below.
  const bool masterRuns = mMasterScaleName && mMasterScaleName().has_value();
  if (!masterRuns && mShowNoMasterNotice) {
    mShowNoMasterNotice();
  }
  if (TValue<bool>* scala = mpScalaEnabled.Get()) {
    scala->SetValue(false);
  }
}

std::vector<TPtr<TMenuEntry>> TNoteScalePopUpMenu::MenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The entries' callbacks can run after this control is gone, so they hold it weakly and check it
  // at the time of the click.
  const TWeakPtr<TNoteScalePopUpMenu> self(this);
  const bool mtsEsp = ReadBool(mpMtsEspEnabled);
  const bool scala = ReadBool(mpScalaEnabled);
  // The built-in scales can be chosen only while neither tuning source is on.
  const bool scalesEnabled = !mtsEsp && !scala;
  const int current = ScaleIndex();
  auto action = [self](void (TNoteScalePopUpMenu::*operation)()) {
    return [self, operation] {
      if (TNoteScalePopUpMenu* menu = self.Get()) {
        (menu->*operation)();
      }
    };
  };
  auto entry = [](const TString& name, TMenuEntry::TAction run) {
    TPtr<TMenuEntry> made(new TMenuEntry(std::move(run)));
    made->mName = ExpandProductPlaceholders(name);
    return made;
  };
  // The outer lambda may capture by reference, as it runs only inside this method. The stored
  // callback copies self and index because it outlives the call.
  auto scaleEntry = [&](int index, const TString& name) {
    TPtr<TMenuEntry> made = entry(name, [self, index] {
      if (TNoteScalePopUpMenu* menu = self.Get()) {
        menu->ChooseScale(index);
      }
    });
    made->mIsEnabled = scalesEnabled;
    made->mIsChecked = index == current;
    return made;
  };

  std::vector<TPtr<TMenuEntry>> entries;
  TPtr<TMenuEntry> mts = entry(TString(u"Enable MTS-ESP Tuning"), action(&TNoteScalePopUpMenu::ToggleMtsEsp));
  mts->mIsChecked = mtsEsp;
  entries.push_back(mts);
  // Copies the action so that the entry does not depend on this control. The check in runLoad
  // matters because calling an empty std::function throws.
  const TAction load = mLoadScalaTuning;
  auto runLoad = [load] {
    if (load) {
      load();
    }
  };
  // The Scala toggle is listed only while Scala is the source in effect, so it is always shown
  // checked and serves to switch it off.
  if (!mtsEsp && scala) {
    TPtr<TMenuEntry> toggle = entry(TString(u"Enable Scala Tuning"), action(&TNoteScalePopUpMenu::ToggleScala));
    toggle->mBeginsGroup = true;
    toggle->mIsChecked = true;
    entries.push_back(toggle);
    entries.push_back(entry(TString(u"Load New Scala Tuning..."), runLoad));
  } else {
    entries.push_back(entry(TString(u"Load Scala Tuning..."), runLoad));
  }
  const std::array<const char16_t*, 3> firstNames{u"No scale", u"Natural Major", u"Natural Minor"};
  for (int index = 0; index < 3; ++index) {
    TPtr<TMenuEntry> made = scaleEntry(index, TString(firstNames[size_t(index)]));
    // Sets "No scale" apart and keeps the major and minor scales together in the next group.
    made->mBeginsGroup = index < 2;
    entries.push_back(made);
  }
  for (const TScaleGroup& group : kScaleGroups) {
    TMenuEntry::TEntries members;
    for (int index = group.mFirst; index <= group.mLast; ++index) {
      members.push_back(scaleEntry(index, TString(ScaleTable()[size_t(index)].mName)));
    }
    TPtr<TMenuEntry> sub(new TMenuEntry(members));
    sub->mName = ExpandProductPlaceholders(TString(group.mName));
    sub->mBeginsGroup = true;
    sub->mIsEnabled = scalesEnabled;
    // Marks the submenu that holds the current scale: index 7 checks "6-tone Scales", while 0 to 2
    // check none.
    sub->mIsChecked = current >= group.mFirst && current <= group.mLast;
    entries.push_back(sub);
  }
  return entries;
}

void TNoteScalePopUpMenu::OpenMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  // Opens along the box's lower edge with one pixel of overlap: a box at y 100 with height 18
  // gives 117.
  new TContextMenu(this, TString(), MenuEntries(), {rect.mX, rect.mY + rect.mHeight - 1}, false);
}
