/*
 * Both constructors hand the source, the type name and the images to the drag base and keep the
 * device, the second one also its preset.
 */
#include "views/devices/FilterDeviceDragContents.h"

#include "gui/core/GuiEventTarget.h"
#include "model/devices/FilterDevice.h"

// ContentTypeName can be called here because it is static and needs no finished object.
TExistingFilterDeviceDragContent::TExistingFilterDeviceDragContent(TGuiEventTarget* source, TFilterDevice* device,
                                                                   std::vector<TDragImage> images)
    : TDragContent(source, ContentTypeName(), std::move(images)), mDevice(device) {}

TNewFilterDeviceDragContent::TNewFilterDeviceDragContent(TGuiEventTarget* source, TFilterDevice* device,
                                                         const TDevicePresetRef& preset,
                                                         std::vector<TDragImage> images)
    : TDragContent(source, ContentTypeName(), std::move(images)), mDevice(device), mPreset(preset) {}
