#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstddef>
#include <cstdio>

// The GPUs EGL can render on, each an EGL device known by its DRM nodes
// (EGL_EXT_device_enumeration, EGL_EXT_device_drm): how the virtual display
// renders on the GPU the user names, rather than the one Mesa would pick, on
// desktops with two GPUs and on boards whose display and render devices
// differ.

// Prints a line per EGL device: its DRM nodes (or that it has none, as
// Mesa's software renderer), and its driver's name or why it cannot render.
// False, with the reason on standard error, where EGL cannot list devices.
bool PrintEglDevices(FILE* pStream);

// An EGL device the virtual display can render on, and its driver's name.
struct RenderDevice {
  EGLDeviceEXT device;
  char driverName[64];
};

// The EGL device one of whose DRM nodes is the file at pPath (its render
// node, /dev/dri/renderD129, or its primary node, /dev/dri/card1, by any
// name that leads there), once it has shown that it renders OpenGL ES 2 into
// pbuffers. False, with the reason in pReason, when there is no such device
// or it cannot render.
bool FindRenderDevice(const char* pPath, RenderDevice* pDevice, char* pReason, size_t reasonSize);

// The EGL display of a device that FindRenderDevice found.
EGLDisplay RenderDeviceDisplay(EGLDeviceEXT device);
