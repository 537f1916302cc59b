#pragma once

// The frames that validation compares with reference pictures
// (app/files/references.h), drawn as the reference pictures were.

#include "app/figures/pictureDifference.h"
#include "app/records/loadSettings.h"
#include "formats/png.h"

#include <cstddef>
#include <cstdint>
#include <string>

// How many times the keys step the framebuffer (F): what picks the size of
// a load's reference frames.
uint32_t FramebufferSteps(const std::string& keys);

// Whether the GL can draw multisampled reference frames off screen; when it
// cannot, *pWhy says what it offers.
bool ReferenceMultisamplingOffered(std::string* pWhy);

// Reference frame `frame` of the current settings, drawn off screen at the
// reference's framebuffer size and multisampling; the display's framebuffer
// and the overlay's size are as they were after. The overlay shows fixed
// figures. False when a stop cut the frame short.
bool DrawReferenceFrame(const LoadSettings& reference, size_t frame, RgbImage* pImage);

// The pixels its models cover: the frame drawn without the overlay, against
// the same frame without objects. Each is a frame of its own: a GL may keep
// a frame's colours finer than the 8 bits it gives when read, so a frame
// read before its overlay is drawn may show the overlay otherwise.
bool DrawReferenceMask(const LoadSettings& reference, size_t frame, PictureMask* pMask);
