/*
 * Gathers the description of the machine from the host display, GL and EGL strings, uname, sysconf
 * and two kernel text files. DescribeSystem asks each source in turn and leaves a field empty, or
 * the processor count 0, where a source gives nothing, so a missing fact does not stop a run. The
 * two public parsers take plain text and need neither a display nor the files.
 */
#include "app/run/systemDescription.h"

#include "display/host.h"
#include "formats/file.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

namespace {

// /proc files give no size beforehand: they are read to their end, up to a
// bound no file of theirs comes near.
constexpr size_t MAX_PROC_BYTES = 1 << 20;

std::string ReadProcText(const char* pPath) {
  return ReadKernelText(pPath, MAX_PROC_BYTES);
}

// Without the trailing spaces, line breaks and NULs that device-tree strings
// and /proc lines end in.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // The length 5 is needed: without it the string would end before its NUL, and the NUL that
  // closes a device-tree string would stay in the result.
  const size_t last = text.find_last_not_of(std::string(" \t\r\n\0", 5));
  return first == std::string::npos || last == std::string::npos || last < first ? ""
                                                                                 : text.substr(first, last - first + 1);
}

// The value of the first "key : value" line with that key.
std::string CpuinfoValue(const std::string& cpuinfo, const std::string& key) {
  size_t start = 0;
  while (start < cpuinfo.size()) {
    const size_t end = cpuinfo.find('\n', start);
    const std::string line = cpuinfo.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t colon = line.find(':');
    // Both sides of the first colon are trimmed, so "model name\t: X" matches the key "model
    // name". The key must match whole, and later colons stay in the value.
    if (colon != std::string::npos && Trimmed(line.substr(0, colon)) == key) {
      return Trimmed(line.substr(colon + 1));
    }
    start = end == std::string::npos ? cpuinfo.size() : end + 1;
  }
  return "";
}

std::string GlString(GLenum name) {
  const GLubyte* pText = glGetString(name);
  // A null pointer must not reach std::string, whose constructor does not accept one.
  return pText == nullptr ? "" : reinterpret_cast<const char*>(pText);
}

std::string EglString(EGLint name) {
  const char* pText = eglQueryString(HostGetEGLDisplay(), name);
  return pText == nullptr ? "" : pText;
}

std::string KernelDescription() {
  utsname names;
  if (uname(&names) != 0) {
    return "";
  }
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

}  // namespace

std::string CpuModelFromCpuinfo(const std::string& cpuinfo) {
  const std::string model = CpuinfoValue(cpuinfo, "model name");
  return model.empty() ? CpuinfoValue(cpuinfo, "Hardware") : model;
}

std::string MesaVersionFromGlVersion(const std::string& glVersion) {
  const size_t mesa = glVersion.find("Mesa ");
  if (mesa == std::string::npos) {
    return "";
  }
  const size_t start = mesa + 5;
  // In "OpenGL ES 3.2 Mesa 22.3.6" the mark is found at 14 and the version starts at 19. No space
  // follows, so the count is huge and substr stops at the end of the text, giving "22.3.6".
  return glVersion.substr(start, glVersion.find(' ', start) - start);
}

SystemDescription DescribeSystem() {
  SystemDescription system = {};
  system.backend = HostBackendName();
  HostGetDisplaySize(&system.displayWidth, &system.displayHeight);
  system.glVendor = GlString(GL_VENDOR);
  system.glRenderer = GlString(GL_RENDERER);
  system.glVersion = GlString(GL_VERSION);
  system.glslVersion = GlString(GL_SHADING_LANGUAGE_VERSION);
  system.eglVendor = EglString(EGL_VENDOR);
  system.eglVersion = EglString(EGL_VERSION);
  system.kernel = KernelDescription();
  system.cpuModel = CpuModelFromCpuinfo(ReadProcText("/proc/cpuinfo"));
  // sysconf returns -1 when it cannot tell, which must not be cast to an unsigned count.
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  system.cpuCount = cpus > 0 ? static_cast<uint32_t>(cpus) : 0;
  system.boardModel = Trimmed(ReadProcText("/proc/device-tree/model"));
  system.mesaVersion = MesaVersionFromGlVersion(system.glVersion);
  return system;
}
