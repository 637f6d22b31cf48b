#pragma once

// The scripting layer's filling of the song model's engine hook: the model asks it for an
// engine with a set of creation flags and drives the TScriptingEngine it gets through
// TScriptingEngineAccess (files, strict globals, call scopes, error reports).
//
// The API start-up registers the factory in each instance's slot and the finalisation empties
// the slot again. GUI thread.

// Fills the current instance's slot, and the formula evaluator hook's (FormulaLuaEvaluator.h);
// nothing when they are filled with the factories already.
void RegisterScriptingEngineFactory();
// Empties both slots when they hold the factories.
void UnregisterScriptingEngineFactory();
