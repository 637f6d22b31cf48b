#pragma once

// The GUI toolkit's start-up: InitializeGuiToolkit brings the toolkit of the current instance
// to life before its first window opens. In this order it registers the node-list preset
// document classes and the theme documents' upgrade translator, creates the instance's
// TBaseViewsPrefs, TSkinColors and skin singletons (each calling OnCreated), and makes the
// grey table, then installs the multi-line text field's edit window (MultilineTextFieldWindow.h)
// as the opener of fields that edit in a floating window. The skin comes from the skin factory when the product installed one, else it is
// a plain TSkin. The singleton machinery registers every creator it used, so instances started
// later get their own preferences, theme and skin of the same classes.
//
//   SetSkinFactory(&CreateProductSkin);   // TSkin* CreateProductSkin() { return new TProductSkin(); }
//   InitializeGuiToolkit();               // an exception of a step travels to the caller
//
// A skin whose construction throws leaves no skin and aborts the start with its exception.
//
// The process-wide values beside it: the skin factory, the plug-in flag (read by the text
// field: a field in the host's editor window edits in a small window of its own) and the grey
// table (16 greys, 0, 17, ..., 255, the same for every instance; it never changes). The shared
// length policies every view uses are constants of the layout and need no start-up.
//
// GUI thread of the instance being started; the process-wide setters belong to the product's
// start-up, before any instance draws.

#include "base/values/Color.h"
#include "document/ObservableValue.h"
#include "gui/core/ToolkitMode.h"

#include <array>

class TSkin;

// Allocates a new skin (new TProductSkin()); the start-up makes it the instance's singleton.
using TSkinFactory = TSkin* (*)();

void SetSkinFactory(TSkinFactory factory);
TSkinFactory SkinFactory();


inline constexpr int kGreyTableSize = 16;
// Grey i has trunc(i × 255 / 15) in all three channels.
const std::array<TObservableBaseType<TColor>, kGreyTableSize>& GreyTable();

void InitializeGuiToolkit();

// Makes the current instance's skin with the factory (a plain TSkin without one), replacing a
// skin already there; later instances make theirs the same way. A throwing construction
// leaves the slot empty and the exception goes on.
TSkin* CreateToolkitSkin();
