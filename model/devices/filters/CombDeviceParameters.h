#pragma once

// The parameters both comb filters share: "Feedback" (-1 .. 1, shown -100 .. 100 %) and
// "Inertia" (the glide speed of delay and feedback, 1/16384 .. 1/64).

#include "base/core/Ptr.h"

class TFilterDeviceParameter;

TPtr<TFilterDeviceParameter> MakeCombFeedbackParameter();
TPtr<TFilterDeviceParameter> MakeCombInertiaParameter();
