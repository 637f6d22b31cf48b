#include "model/instrument/InstrumentParameterMapping.h"

TInstrumentParameterMapping::TInstrumentParameterMapping() { InitTypeName(); }

TInstrumentParameterMapping::~TInstrumentParameterMapping() = default;
