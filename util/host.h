#pragma once

#include <EGL/egl.h>
#include <cstdint>

// The display host: what the platform layer needs from whatever shows its
// frames. It is the only code that knows which backend is running.

// Makes the host ready; may be called again while it is ready.
void HostInit();

// The size the display will report, chosen before the display is opened.
void HostSetDisplaySize(uint32_t width, uint32_t height);

// The display's size in pixels; 0 on success.
int HostGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight);

EGLDisplay HostGetEGLDisplay();

// The EGL config attributes (8 bits per colour and alpha, a 16-bit depth
// buffer, OpenGL ES 2, and the surface type the backend renders to), with or
// without 4-sample multisampling. The list ends with EGL_NONE.
const EGLint* HostConfigAttributes(bool multisampling);

// Puts up the one layer that shows an fbWidth x fbHeight surface stretched
// over the whole display; a layer put up before goes away.
void HostAddLayer(uint32_t fbWidth, uint32_t fbHeight, bool multisampling);

// A rendering surface of exactly the layer's size, for the given config.
EGLSurface HostCreateSurface(EGLDisplay display, EGLConfig config);

// Called once the surface's context is current, before anything is drawn.
void HostSurfaceCurrent();

// Presents the frame without waiting for a refresh, and never lets the caller
// run more than one frame ahead of the rendering.
void HostPresent(EGLDisplay display, EGLSurface surface);

// Takes the layer down and drops what the host holds in the EGL display,
// before the display is released.
void HostRemoveLayer(EGLDisplay display);

// What the display shows: width x height RGB bytes, rows from the top, the
// surface stretched over the display and multisampling resolved. 0 on success.
int HostSnapshot(uint8_t* pImage, uint32_t width, uint32_t height);

// Shows a status line where a user can see it when the display itself can't
// be seen; HostEndStatus ends that line.
void HostShowStatus(const char* pText);
void HostEndStatus();
