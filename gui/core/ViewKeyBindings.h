#pragma once

// A view's key-binding table: the rows a view class registers under its category, each a topic,
// a name, the action and the default key, given as a key code with its modifiers or, where the
// text form reads better, as the key's text (KeyboardKey.h; an empty text is no key):
//
//   const TViewKeyBinding kRows[] = {
//       {u"Navigation", u"Select Next Device", &SelectNextAction, kRight, 0, true},
//       {u"Device", u"Copy Device", &CopyAction, 0, 0, false, u"Control + C"},
//   };
//   RegisterViewKeyBindings(bindings, TString(u"DSP Chain"), typeid(TFilterDeviceChainView), kRows);
//
// The registration adds the category with the view's class as its scope, then every row in the
// table's order (TKeyboardBindings::AddBinding: a stored binding keeps its key). A menu entry
// that runs the same action as a binding finds it by the binding's name (ViewKeyBindingAction).
// GUI thread only.

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/NamedKeyCodes.h"
#include "base/text/String.h"

#include <span>
#include <typeindex>

// The keys the tables name: their key codes (NamedKeyCodes.h) and the modifier sets held with
// them, for a table's file to take in with `using namespace view_keys;` where its tables are built.
namespace view_keys {

inline constexpr int kShift = TKeyboardKey::kShiftModifier;
inline constexpr int kControl = TKeyboardKey::kControlModifier;
inline constexpr int kAlt = TKeyboardKey::kAltModifier;
inline constexpr int kShiftControl = kShift | kControl;
inline constexpr int kAltControl = kAlt | kControl;
inline constexpr int kShiftAlt = kShift | kAlt;
inline constexpr int kShiftAltControl = kShift | kAlt | kControl;

inline constexpr int kNoKey = -1;
using namespace key_code;

}  // namespace view_keys

struct TViewKeyBinding {
  const char16_t* mTopic;
  const char16_t* mName;
  TKeyBindingAction::TFunction mAction;
  int mKey;
  int mModifiers;
  bool mRepeat;
  // When set, the default key in its text form instead of mKey and mModifiers.
  const char16_t* mKeyText = nullptr;

  TKeyboardKey DefaultKey() const;
};

void RegisterViewKeyBindings(TKeyboardBindings& bindings, const TString& category, std::type_index view,
                             std::span<const TViewKeyBinding> table);
// The rows alone, into a category registered before (a view's keys of the "Global" category).
void AddViewKeyBindings(TKeyboardBindings& bindings, const TString& category,
                        std::span<const TViewKeyBinding> table);

// The action of the table's row of that name (compared exactly); null when there is none.
TKeyBindingAction::TFunction ViewKeyBindingAction(std::span<const TViewKeyBinding> table,
                                                  const TString& name);
