#pragma once

// The families of the VST3 test plug-ins' calls that throw a C++ exception while their bit is
// set (LumboTestPluginRequestThrow), shared by the plug-ins and the tests that host them.

enum TVst3TestThrowingCalls : int {
  kVst3ThrowProcess = 1,        // process
  kVst3ThrowParameters = 2,     // the controller's parameter calls
  kVst3ThrowState = 4,          // getState and setState of both sides, setComponentState, program data
  kVst3ThrowPrograms = 8,       // the unit and program list queries
  kVst3ThrowView = 16,          // createView and the controller's IPlugView answer
  kVst3ThrowViewCalls = 32,     // the view's attached, onSize and onTimer
  kVst3ThrowBuses = 64,         // bus counts, infos, activation and arrangements
  kVst3ThrowActivation = 128,   // setActive, setupProcessing, setProcessing, sample size, latency, tail
  kVst3ThrowModule = 256,       // ModuleEntry
  kVst3ThrowClasses = 512,      // the factory's class list
  kVst3ThrowCreation = 1024,    // the factory's createInstance and both sides' initialize
  kVst3ThrowRelease = 2048,     // terminate, and the component's disconnect, each after its work
};
