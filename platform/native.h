#pragma once

#include <cstdint>

// Process, signals and keyboard. CatchStopSignals comes first of all: from
// then on SIGINT, SIGTERM and SIGPIPE set the flag ShouldTerminate reports.
void CatchStopSignals();
void InitPlatform(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling);
void DeinitPlatform();
bool ShouldTerminate();
int32_t GetKey();
void HandleSignal(int signum);
void InitKeyboard();
void ResetKeyboard();

// Display and rendering surface.
bool InitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling);
void ReInitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling);
void SwapBuffers();
// Whether the display's size changed since the last call (a window resized);
// the framebuffer follows it only when the display is opened again.
bool DisplaySizeChanged();

// Screenshot of what the display shows, into "screenshot.ppm".
void SaveScreenshot();

// The overlay's first line, mirrored where a display nobody can see is in use.
void MirrorStatusLine(const char* pText);
void EndStatusLine();
