#include "base/files/FileProperties.h"

TFileProperties::~TFileProperties() = default;
