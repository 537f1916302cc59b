#pragma once

// What a results file says about the machine it was measured on.

#include "app/records/system.h"

#include <string>

// The display, the GL and EGL in use (the display's context must be current),
// the kernel, the processor and the board.
SystemDescription DescribeSystem();

// The processor's name in the text of /proc/cpuinfo: the "model name" of x86,
// else the "Hardware" (the chip) that ARM kernels give; empty when neither.
std::string CpuModelFromCpuinfo(const std::string& cpuinfo);

// Mesa's version in a GL version string ("OpenGL ES 3.2 Mesa 22.3.6"); empty
// when the GL is not Mesa's.
std::string MesaVersionFromGlVersion(const std::string& glVersion);
