#pragma once

// The pauses the model makes on purpose (a plug-in known to need time after it was handed old
// data), through one replaceable sleep, so that tests and fuzz targets record a pause instead
// of waiting for it. Process-wide, as the test programs swap it around a case.
//
//   SetModelSleep([](int milliseconds) { gRecordedPauses.push_back(milliseconds); });
//   ...
//   SetModelSleep(nullptr);   // the system's sleep again

using TModelSleep = void (*)(int milliseconds);

// Null brings back the system's sleep.
void SetModelSleep(TModelSleep sleep);
void ModelSleep(int milliseconds);
