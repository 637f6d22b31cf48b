// The linked view values of the types widgets show.

#include "gui/widgets/LinkedViewValue.h"

// The header declares the same list as extern templates, so files that include it rely on the
// definitions made here. A type added there needs its line here too, or its users fail to link.
template class TConstLinkedViewValue<bool>;
template class TConstLinkedViewValue<int>;
template class TConstLinkedViewValue<float>;
template class TConstLinkedViewValue<double>;
template class TConstLinkedViewValue<TString>;
template class TConstLinkedViewValue<TPointT<int>>;
template class TConstLinkedViewValue<TColor>;
template class TLinkedViewValue<bool>;
template class TLinkedViewValue<int>;
template class TLinkedViewValue<float>;
template class TLinkedViewValue<double>;
template class TLinkedViewValue<TString>;
template class TLinkedViewValue<TPointT<int>>;
template class TLinkedViewValue<TColor>;
