/*
 * Gives the program a framebuffer of its own size to draw in and brings the finished picture to
 * the surface. StretchPassCreate chooses the path: with multisampling the drawing goes into
 * sampled renderbuffers, which Resolve brings into the picture or straight onto the surface; with
 * a picture, DrawPictureOverSurface then stretches it with a textured quad; with neither, the
 * program draws on the surface itself and StretchPassDraw does nothing. The steps share `pass`, in
 * which a name of 0 means that the object isn't there. StretchPassCreate comes first and
 * StretchPassDelete last, with the same GL context current.
 */
#include "display/stretchPass.h"

#include "platform/check.h"

#include <GLES3/gl3.h>

#include <cstddef>

namespace {

const char* const STRETCH_VERTEX_SHADER =
    "attribute vec2 position;\n"
    "varying vec2 texcoord;\n"
    "void main() {\n"
    "  texcoord = position * 0.5 + 0.5;\n"
    "  gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";

// Texture coordinates need more than mediump's 11 bits across a wide
// surface. The picture is opaque, as a display shows it, whatever alpha the
// program's blending left: a compositor blends a surface that has alpha.
const char* const STRETCH_FRAGMENT_SHADER =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec2 texcoord;\n"
    "uniform sampler2D picture;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(picture, texcoord).rgb, 1.0);\n"
    "}\n";

// Two triangles over the whole surface.
const GLfloat QUAD[] = {-1, -1, 1, -1, -1, 1, 1, 1};

struct StretchPassState {
  GLsizei fbWidth;
  GLsizei fbHeight;
  GLsizei surfaceWidth;
  GLsizei surfaceHeight;
  // Where the program draws: the sampled framebuffer, or the picture's.
  GLuint drawFramebuffer;
  GLuint sampledFramebuffer;
  GLuint sampledColour;
  GLuint sampledDepth;
  // The single-sample picture that is stretched, when the sizes differ.
  GLuint pictureFramebuffer;
  GLuint pictureTexture;
  // Made only when the program draws into the picture directly; a multisampled drawing has its
  // depth in sampledDepth.
  GLuint pictureDepth;
  GLuint program;
  GLuint quadBuffer;
};

StretchPassState pass = {};

// Sizes the storage from `pass`, so fbWidth and fbHeight must be set before. With 0 samples the
// storage is single-sample.
GLuint Renderbuffer(GLsizei samples, GLenum format) {
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, pass.fbWidth, pass.fbHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return renderbuffer;
}

// A multisampled colour buffer resolves only into one of the same format:
// the picture's texture, or the surface itself, which may have no alpha (an
// X window's, a scan-out buffer's). Called while the surface is bound.
GLenum ResolvableFormat(bool intoSurface) {
  if (!intoSurface) {
    return GL_RGBA8;
  }
  GLint alphaSize = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaSize);
  return alphaSize > 0 ? GL_RGBA8 : GL_RGB8;
}

void CreateSampledFramebuffer(GLenum colourFormat) {
  pass.sampledColour = Renderbuffer(LAYER_SAMPLES, colourFormat);
  pass.sampledDepth = Renderbuffer(LAYER_SAMPLES, GL_DEPTH_COMPONENT16);
  glGenFramebuffers(1, &pass.sampledFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, pass.sampledFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pass.sampledColour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pass.sampledDepth);
  FATAL_CHECK(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
}

// Compile errors aren't looked at here: a shader that failed makes the link fail, which
// CreateStretchProgram checks.
GLuint CompiledShader(GLenum type, const char* pSource) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &pSource, nullptr);
  glCompileShader(shader);
  return shader;
}

void CreateStretchProgram() {
  const GLuint vertexShader = CompiledShader(GL_VERTEX_SHADER, STRETCH_VERTEX_SHADER);
  const GLuint fragmentShader = CompiledShader(GL_FRAGMENT_SHADER, STRETCH_FRAGMENT_SHADER);
  pass.program = glCreateProgram();
  glAttachShader(pass.program, vertexShader);
  glAttachShader(pass.program, fragmentShader);
  // Takes effect at the link, so it must come before; DrawPictureOverSurface counts on position
  // being attribute 0.
  glBindAttribLocation(pass.program, 0, "position");
  glLinkProgram(pass.program);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint linked = 0;
  glGetProgramiv(pass.program, GL_LINK_STATUS, &linked);
  FATAL_CHECK(linked != 0);
  glGenBuffers(1, &pass.quadBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, pass.quadBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(QUAD), QUAD, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CreatePictureFramebuffer(bool withDepth) {
  glGenTextures(1, &pass.pictureTexture);
  glBindTexture(GL_TEXTURE_2D, pass.pictureTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pass.fbWidth, pass.fbHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter wants mipmaps, and with this single level the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Repeating, the default, would blend the opposite edge into the border pixels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &pass.pictureFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, pass.pictureFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pass.pictureTexture, 0);
  if (withDepth) {
    pass.pictureDepth = Renderbuffer(0, GL_DEPTH_COMPONENT16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pass.pictureDepth);
  }
  FATAL_CHECK(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
  CreateStretchProgram();
}

bool Stretches() {
  return pass.pictureFramebuffer != 0;
}

// A multisampled blit allows no scaling: source and target rectangles must be the same. That is
// why stretching goes through the picture. Colour alone is copied, so the target needs no depth.
void Resolve(GLuint target) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, pass.sampledFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  glBlitFramebuffer(0, 0, pass.fbWidth, pass.fbHeight, 0, 0, pass.fbWidth, pass.fbHeight, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
}

// The switches the program turns on and off itself are put back as found;
// everything else it binds anew before each use.
struct SavedSwitches {
  GLboolean blend;
  GLboolean depthTest;
  GLboolean cullFace;
};

SavedSwitches SaveAndClearSwitches() {
  // Blending or a depth test could leave the old surface showing, and culling could drop the quad.
  const SavedSwitches saved = {.blend = glIsEnabled(GL_BLEND),
                               .depthTest = glIsEnabled(GL_DEPTH_TEST),
                               .cullFace = glIsEnabled(GL_CULL_FACE)};
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  return saved;
}

void Restore(GLenum capability, GLboolean enabled) {
  // The switch is already off after SaveAndClearSwitches, so only one that was on needs work.
  if (enabled) {
    glEnable(capability);
  }
}

void DrawPictureOverSurface() {
  const SavedSwitches saved = SaveAndClearSwitches();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The quad has to fill the surface, whose size may differ; the viewport set by StretchPassCreate
  // is put back below for the next frame.
  glViewport(0, 0, pass.surfaceWidth, pass.surfaceHeight);
  glUseProgram(pass.program);
  // The sampler uniform isn't set anywhere and so keeps its initial 0, which is texture unit 0.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, pass.pictureTexture);
  glBindBuffer(GL_ARRAY_BUFFER, pass.quadBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glViewport(0, 0, pass.fbWidth, pass.fbHeight);
  Restore(GL_BLEND, saved.blend);
  Restore(GL_DEPTH_TEST, saved.depthTest);
  Restore(GL_CULL_FACE, saved.cullFace);
}

}  // namespace

void StretchPassCreate(uint32_t fbWidth, uint32_t fbHeight, bool multisampling, bool withPicture,
                       uint32_t surfaceWidth, uint32_t surfaceHeight) {
  // Old names are forgotten, not deleted, so a second call needs StretchPassDelete first.
  pass = {};
  pass.fbWidth = static_cast<GLsizei>(fbWidth);
  pass.fbHeight = static_cast<GLsizei>(fbHeight);
  pass.surfaceWidth = static_cast<GLsizei>(surfaceWidth);
  pass.surfaceHeight = static_cast<GLsizei>(surfaceHeight);
  if (withPicture) {
    CreatePictureFramebuffer(!multisampling);
    pass.drawFramebuffer = pass.pictureFramebuffer;
  }
  if (multisampling) {
    // The format is worked out before the sampled framebuffer is bound; without a picture the
    // surface must still be bound here, as GL_BACK belongs to it alone. This comes after the
    // picture so that drawing lands in the sampled framebuffer when both exist.
    CreateSampledFramebuffer(ResolvableFormat(!withPicture));
    pass.drawFramebuffer = pass.sampledFramebuffer;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, pass.drawFramebuffer);
  glViewport(0, 0, pass.fbWidth, pass.fbHeight);
}

void StretchPassDraw() {
  if (pass.drawFramebuffer == 0) {
    return;
  }
  if (pass.sampledFramebuffer != 0) {
    Resolve(Stretches() ? pass.pictureFramebuffer : 0);
  }
  if (Stretches()) {
    DrawPictureOverSurface();
  }
  // The next frame is drawn here again; the steps above left another framebuffer bound.
  glBindFramebuffer(GL_FRAMEBUFFER, pass.drawFramebuffer);
}

void StretchPassDelete() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL ignores a name of 0, so objects that the chosen path didn't make need no checks.
  glDeleteFramebuffers(1, &pass.sampledFramebuffer);
  glDeleteRenderbuffers(1, &pass.sampledColour);
  glDeleteRenderbuffers(1, &pass.sampledDepth);
  glDeleteFramebuffers(1, &pass.pictureFramebuffer);
  glDeleteTextures(1, &pass.pictureTexture);
  glDeleteRenderbuffers(1, &pass.pictureDepth);
  glDeleteProgram(pass.program);
  glDeleteBuffers(1, &pass.quadBuffer);
  pass = {};
}
