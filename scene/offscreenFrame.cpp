#include "scene/offscreenFrame.h"

#include "platform/check.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

namespace {

struct OffscreenFrame {
  GLsizei width;
  GLsizei height;
  GLsizei samples;
  // What is read: a texture and its depth.
  GLuint framebuffer;
  GLuint colour;
  GLuint depth;
  // Where a multisampled frame is drawn, then resolved into the texture.
  GLuint sampledFramebuffer;
  GLuint sampledColour;
  GLuint sampledDepth;
  GLint previousFramebuffer;
  GLint previousViewport[4];
};

OffscreenFrame frame = {};

void DrainErrors() {
  for (int drained = 0; drained < 8 && glGetError() != GL_NO_ERROR; ++drained) {
  }
}

GLuint Renderbuffer(GLsizei samples, GLenum format) {
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  if (samples > 0) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, frame.width, frame.height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, frame.width, frame.height);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return renderbuffer;
}

// Where faces of the copies cut through each other, a 16-bit depth buffer
// leaves it to each driver's rounding which one shows: the pictures of two
// honest drivers then differ in a noise of pixels. A GL without 24-bit depth
// (OES_depth24) gets 16 bits and is compared all the same. True when the
// bound framebuffer is complete with it.
bool AttachDepth(GLsizei samples, GLenum format, GLuint* pDepth) {
  glDeleteRenderbuffers(1, pDepth);
  *pDepth = Renderbuffer(samples, format);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *pDepth);
  // A format the GL does not know leaves an error behind and no storage.
  DrainErrors();
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void AttachDepthOfMostBits(GLsizei samples, GLuint* pDepth) {
  if (!AttachDepth(samples, GL_DEPTH_COMPONENT24_OES, pDepth)) {
    AttachDepth(samples, GL_DEPTH_COMPONENT16, pDepth);
  }
  FATAL_CHECK(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
}

// The multisampled colour resolves only into a colour buffer of its format:
// the texture's 8-bit RGBA.
void CreateSampledFramebuffer() {
  glGenFramebuffers(1, &frame.sampledFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, frame.sampledFramebuffer);
  frame.sampledColour = Renderbuffer(frame.samples, GL_RGBA8);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame.sampledColour);
  AttachDepthOfMostBits(frame.samples, &frame.sampledDepth);
}

}  // namespace

void OffscreenFrameBegin(uint32_t width, uint32_t height, int32_t samples) {
  frame.width = static_cast<GLsizei>(width);
  frame.height = static_cast<GLsizei>(height);
  frame.samples = samples;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame.previousFramebuffer);
  glGetIntegerv(GL_VIEWPORT, frame.previousViewport);
  // A texture, not a renderbuffer: OpenGL ES 2 has no 8-bit renderbuffer.
  glGenTextures(1, &frame.colour);
  glBindTexture(GL_TEXTURE_2D, frame.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &frame.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.colour, 0);
  AttachDepthOfMostBits(0, &frame.depth);
  if (samples > 0) {
    CreateSampledFramebuffer();
  }
  glViewport(0, 0, frame.width, frame.height);
}

void OffscreenFrameRead(RgbImage* pImage) {
  if (frame.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.sampledFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.framebuffer);
    glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, frame.width, frame.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
  }
  const size_t width = static_cast<size_t>(frame.width);
  const size_t height = static_cast<size_t>(frame.height);
  std::vector<uint8_t> rgba(width * height * 4);
  glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  pImage->width = static_cast<uint32_t>(width);
  pImage->height = static_cast<uint32_t>(height);
  pImage->pixels.resize(width * height * 3);
  // The GL's rows run from the bottom.
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* pFrom = &rgba[(height - 1 - y) * width * 4];
    uint8_t* pTo = &pImage->pixels[y * width * 3];
    for (size_t x = 0; x < width; ++x) {
      pTo[x * 3] = pFrom[x * 4];
      pTo[x * 3 + 1] = pFrom[x * 4 + 1];
      pTo[x * 3 + 2] = pFrom[x * 4 + 2];
    }
  }
  if (frame.samples > 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, frame.sampledFramebuffer);
  }
}

void OffscreenFrameEnd() {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frame.previousFramebuffer));
  glViewport(frame.previousViewport[0], frame.previousViewport[1], frame.previousViewport[2],
             frame.previousViewport[3]);
  glDeleteFramebuffers(1, &frame.framebuffer);
  glDeleteFramebuffers(1, &frame.sampledFramebuffer);
  const GLuint renderbuffers[] = {frame.depth, frame.sampledColour, frame.sampledDepth};
  glDeleteRenderbuffers(3, renderbuffers);
  glDeleteTextures(1, &frame.colour);
  frame = {};
}
