/*
 * Tags the drag with kContentType and holds the chain weakly, so a drag under way does not keep a
 * removed chain alive.
 */
#include "views/instrument/effects/SampleFilterDeviceChainDragContent.h"

#include "base/text/String.h"
#include "gui/core/GuiEventTarget.h"
#include "model/instrument/SampleFilterDeviceChain.h"

TSampleFilterDeviceChainDragContent::TSampleFilterDeviceChainDragContent(TGuiEventTarget* source,
                                                                         TSampleFilterDeviceChain* chain)
    : TDragContent(source, TString(kContentType), {}), mChain(chain) {}
