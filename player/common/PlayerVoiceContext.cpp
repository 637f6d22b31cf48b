/*
 * Defines the context's protected destructor, which does nothing of its own.
 */
#include "player/common/PlayerVoiceContext.h"

TPlayerVoiceContext::~TPlayerVoiceContext() = default;
