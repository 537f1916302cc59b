#pragma once

// What a results file says about the machine it was measured on
// (app/run/systemDescription.h finds it out).

#include <cstdint>
#include <string>

struct SystemDescription {
  std::string backend;
  uint32_t displayWidth;
  uint32_t displayHeight;
  std::string glVendor;
  std::string glRenderer;
  std::string glVersion;
  std::string glslVersion;
  std::string eglVendor;
  std::string eglVersion;
  std::string kernel;
  std::string cpuModel;
  uint32_t cpuCount;
  std::string boardModel;   // empty where the system has no device tree
  std::string mesaVersion;  // empty when the GL is not Mesa's
};
