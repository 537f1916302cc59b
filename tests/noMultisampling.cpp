// A side that cannot set up one load, for the A/B tests: preloaded, it makes
// multisampled renderbuffers never get storage, so a load with multisampling
// on (P) finds its framebuffer incomplete and gridmark's fatal check ends the
// process in that load's set-up, while every other load runs.
#include <GLES3/gl3.h>

extern "C" __attribute__((visibility("default"))) void glRenderbufferStorageMultisample(GLenum, GLsizei, GLenum,
                                                                                        GLsizei, GLsizei) {}
