#pragma once

// The GUI toolkit's start-up: the process-wide skin factory, and the making of an instance's
// skin through it.
//
// The product installs the factory of its own skin class before anything makes a skin; the
// skin of the current instance is then made through it, and so is that of every instance
// created later (TSingleton). Without a factory the skin is a plain TSkin.
//
//   SetSkinFactory(&CreateProductSkin);  // once, before the first instance's start-up
//   CreateToolkitSkin();                 // a TReadableException leaves the slot empty
//
// The factory is set and read on the thread that creates and releases instances.

class TSkin;

using TSkinFactory = TSkin* (*)();

// Null puts the plain TSkin back.
void SetSkinFactory(TSkinFactory factory);
TSkinFactory SkinFactory();

// Makes the current instance's skin with the factory (a TSkin without one), replacing a skin
// already there, and registers the same making (with the factory set then) for later
// instances.
TSkin* CreateToolkitSkin();
