/*
 * Converts between switch values and the words On and Off, ignoring the range it is given;
 * stepping gives 1 whatever the value was.
 */
#include "model/devices/SwitchValueConverter.h"

template <class T>
TSwitchValueConverter<T>::TSwitchValueConverter()
    : TValueConverter<T>(TRange<T>(T(0), T(1)), TString(u"%"), TString(), TString(u"%.3f"), TString(u"%g")) {}

template <class T>
T TSwitchValueConverter<T>::StepUp(T, const TRange<T>&) const {
  return T(1);
}
template <class T>
T TSwitchValueConverter<T>::StepDown(T, const TRange<T>&) const {
  return T(1);
}
template <class T>
T TSwitchValueConverter<T>::LargeStepUp(T, const TRange<T>&) const {
  return T(1);
}
template <class T>
T TSwitchValueConverter<T>::LargeStepDown(T, const TRange<T>&) const {
  return T(1);
}

template <class T>
TString TSwitchValueConverter<T>::ValueToString(T value, const TRange<T>&) const {
  // Exactly 0.5 reads as Off.
  return TString(value > T(0.5) ? u"On" : u"Off");
}

template <class T>
bool TSwitchValueConverter<T>::StringToValue(T& value, const TString& text, const TRange<T>&) const {
  // Tested first, so text holding both words reads as 1.
  if (text.FindNoCase(TString(u"On")) >= 0) {
    value = T(1);
    return true;
  }
  if (text.FindNoCase(TString(u"Off")) >= 0) {
    value = T(0);
    return true;
  }
  return false;
}

// The member definitions live in this source file, so another value type needs its own
// instantiation here.
template class TSwitchValueConverter<float>;
