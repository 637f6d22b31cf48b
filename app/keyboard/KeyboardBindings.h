#pragma once

// TKeyboardBindings: the key-binding document that every window owns: the keys that apply
// while that window has the keyboard. Bindings are grouped in categories; each category
// belongs to one scope, the class of the view or window in which its keys act. Key-binding
// tables register categories and bindings with their default keys; the main window's document
// is stored in "KeyBindings.xml" in the user settings folder, so keys the user changed survive:
//
//   bindings.AddCategory(TString(u"Global"), typeid(TLumboPluginGui));
//   bindings.AddBinding(TString(u"Global"), TString(u"Edit"), TString(u"Undo"),
//                       TKeyBindingAction(&OnUndo), TKeyboardKey(26, TKeyboardKey::kControlModifier), false);
//   bindings.ResolveConflicts();                       // once, after every table registered
//   bindings.InvokeBindings(typeid(TLumboPluginGui), pressedKey, 0, false);
//
// Registration keeps what was loaded: a stored binding keeps its stored (or cleared) key and
// only new bindings get their default key. Categories read from the file carry the scope of
// TNullClass until a table claims them; ResolveConflicts drops the unclaimed ones, bindings
// without an action, and clears forbidden and conflicting keys. Identifiers, topics and names
// compare ignoring case, except the exact test for the "Global" category.
//
// The file form: the root "KeyboardBindings" with "doc_version" holds "Categories"; each
// category holds "Identifier" and "KeyBindings"; each binding "Topic", "Binding" and "Key" (the
// key's text form, KeyboardKey.h). When the stylesheet "KeyBindings.xslt" is available in the
// settings folder (copied there once per process from the resource folder's "Stylesheets"),
// saved files refer to it, so that a web browser shows them as a table.
//
// GUI thread only.

#include "app/keyboard/KeyboardKey.h"
#include "base/core/NullClass.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/ObservableValue.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeindex>
#include <vector>


// What a key binding runs: called with the event kind (0 a press, 1 a release) and whether
// the press is an auto-repeat. Made from a plain function, from an object and one of its
// member functions, or from any callable together with the target it stands for; two actions
// are the same action when they wrap the same target (function, object and member function,
// or the given target). An empty action does nothing.
class TKeyBindingAction {
public:
  using TFunction = void (*)(uint32_t kind, bool isRepeat);
  using TCallable = std::function<void(uint32_t kind, bool isRepeat)>;

  TKeyBindingAction() = default;
  TKeyBindingAction(TFunction function);  // NOLINT: a plain function is an action
  template <class TObject>
  TKeyBindingAction(TObject* object, void (TObject::*method)(uint32_t, bool)) {
    if (!object || !method) {
      return;
    }
    static_assert(sizeof(method) <= sizeof(TMethodBytes), "member function pointer too large");
    mKind = EKind::kMethod;
    mTarget = object;
    std::memcpy(mMethod.data(), &method, sizeof(method));
    mCall = [object, method](uint32_t kind, bool isRepeat) { (object->*method)(kind, isRepeat); };
  }
  // The target is what identifies the action; null makes an empty action.
  TKeyBindingAction(const void* target, TCallable callable);

  bool IsEmpty() const { return mKind == EKind::kEmpty; }
  void operator()(uint32_t kind, bool isRepeat) const;
  bool operator==(const TKeyBindingAction& other) const;

private:
  enum class EKind { kEmpty, kFunction, kMethod, kTarget };
  using TMethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;

  EKind mKind = EKind::kEmpty;
  const void* mTarget = nullptr;
  TFunction mFunction = nullptr;
  TMethodBytes mMethod{};
  TCallable mCall;
};

class TKeyBinding : public TDocumentNode {
public:
  TKeyBinding();

  // Document members, in order.
  TObservableBaseType<TString> mTopic;
  TObservableBaseType<TString> mBinding;
  TKeyboardKey mKey;

  // Not stored: whether auto-repeated presses run the action (true after construction), and
  // the action (empty after construction and after loading).
  bool mAllowsRepeat = true;
  TKeyBindingAction mAction;

  bool HasKey() const { return mKey.KeyCode() != -1; }
};

class TKeyboardCategory : public TDocumentNode {
public:
  // An empty identifier and the TNullClass scope (what loading makes).
  TKeyboardCategory();
  TKeyboardCategory(const TString& identifier, std::type_index scope);

  // Document members, in order.
  TObservableBaseType<TString> mIdentifier;
  TPtr<TDocumentList<TKeyBinding>> mpKeyBindings;

  std::type_index Scope() const { return mScope; }
  void SetScope(std::type_index scope) { mScope = scope; }
  bool IsClaimed() const { return mScope != std::type_index(typeid(TNullClass)); }

  // The first binding whose topic and name equal the texts ignoring case, or null.
  TKeyBinding* FindBinding(const TString& topic, const TString& name) const;
  // Its key, or no key.
  TKeyboardKey KeyOf(const TString& topic, const TString& name) const;

private:
  std::type_index mScope;
};

class TKeyboardBindings : public TDocumentRoot {
public:
  // No categories, the note-keys flag off; refers to the stylesheet when it is available.
  TKeyboardBindings();

  // Whether keys that play notes on the computer-keyboard piano may not be bound (also keeps
  // Caps Lock off while the window is used). Not stored in the file.
  bool UsesNoteKeys() const { return mUsesNoteKeys; }
  void SetUsesNoteKeys(bool uses) { mUsesNoteKeys = uses; }

  TDocumentList<TKeyboardCategory>& Categories() const { return *mpCategories; }
  bool HasCategories() const { return mpCategories->Count() > 0; }

  // ---- registration
  // Finds the category ignoring case and sets its scope, or appends a new one.
  TKeyboardCategory* AddCategory(const TString& identifier, std::type_index scope);
  // The category must have been added (a call for another does nothing). A binding of the
  // same topic and name (ignoring case) takes the registered spelling, the action and the
  // repeat flag and keeps its key; a new one gets the default key.
  TKeyBinding* AddBinding(const TString& categoryIdentifier, const TString& topic, const TString& name,
                          const TKeyBindingAction& action, const TKeyboardKey& defaultKey, bool allowRepeat);
  // Removes unclaimed categories and bindings without an action, then clears system
  // shortcuts, note keys (with the flag), Shift-modified navigation keys and conflicting keys.
  void ResolveConflicts();

  // ---- queries
  TKeyboardCategory* FindCategory(const TString& identifier) const;
  // The last category in list order with that scope, or null.
  TKeyboardCategory* FindCategoryByScope(std::type_index scope) const;
  TStringDeque CategoryIdentifiers() const;
  TKeyboardKey KeyOf(const TString& categoryIdentifier, const TString& topic, const TString& name) const;
  TKeyboardKey KeyOfAction(const TKeyBindingAction& action) const;
  TKeyboardKey KeyOfFunction(TKeyBindingAction::TFunction function) const;
  // The identifier of the first category holding a binding with the action; empty for none.
  TString CategoryOfAction(const TKeyBindingAction& action) const;
  // Another binding than the excluded one with the key's code and modifiers, or null; for a
  // key without code none. "Global" (exactly) searches every category, any other identifier
  // its own category and then "Global".
  TKeyBinding* FindBindingByKey(const TKeyBinding* excluded, const TString& categoryIdentifier,
                                const TKeyboardKey& key) const;

  // ---- dispatch
  // Runs every binding of the scope's category whose key matches (Shift or Shift + Alt with a
  // navigation key runs the plain key's bindings); a repeat runs only repeat-flagged ones.
  // Whether any ran. Modifier keys run nothing.
  bool InvokeBindings(std::type_index scope, const TKeyboardKey& key, uint32_t kind, bool isRepeat);

  // The process-wide stylesheet check runs again on the next construction (tests).
  static void ForgetStylesheetCheck();

private:
  TPtr<TDocumentList<TKeyboardCategory>> mpCategories;
  bool mUsesNoteKeys = false;
};

// The user settings folder joined with "KeyBindings.xml".
TString KeyBindingsFilePath();

// Registers the document classes of key-binding documents for creation by type name (each
// class once; later calls add nothing).
void RegisterKeyBindingDocumentClasses();
