#include "scene/font.h"

#include "formats/bitmap.h"
#include "platform/check.h"
#include "scene/renderStats.h"
#include "scene/shaderLoader.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdlib>

namespace {

// Uploaded as it lies in memory. Each pair is read as one two-float attribute, so y must directly
// follow x, and v must follow u.
struct fontVertexInfo {
  float x;
  float y;
  float u;
  float v;
};

// What a slot of the vertex store holds: the overlay's rows mostly stay the
// same from frame to frame, and a glyph already in place is not written again.
struct GlyphSlot {
  int x;
  int y;
  unsigned char byte;  // 0: nothing written yet
};

struct FontState {
  GLuint fontTexture;
  GLuint fontBuffer;
  GLuint fontShader;
  GLint fontScreenHalfSizeId;
  GLint fontPositionId;
  GLint fontUVId;
  GLint fontSamplerId;
  fontVertexInfo* fontBufferData;
  GlyphSlot* pSlots;
  uint32_t charCount;
  uint32_t uploadChars;  // the glyphs the last upload held, drawn or not
};

constexpr uint32_t MAX_CHARS = 2000;
constexpr uint32_t VERTS_PER_CHAR = 6;
constexpr int GLYPH_SIZE = 16;
constexpr float CELL_U = 0.0625f;  // 16 columns of glyphs
constexpr float CELL_V = 0.125f;   // 8 rows of glyphs

// The GL makes a new store for an upload of another size than the last
// (llvmpipe clears it first), and the overlay's length changes by a
// character or two from frame to frame: an upload keeps its size while the
// text fits it with at most this many glyphs to spare.
constexpr uint32_t SPARE_UPLOAD_CHARS = 16;

FontState fs;

// Two triangles: top-left, bottom-left, top-right; bottom-right, top-right,
// bottom-left. The quad's top takes the top of its atlas cell.
void WriteGlyphQuad(fontVertexInfo* pVertex, int x, int y, unsigned char byte) {
  // The atlas starts at the space, byte 32. For 'A', 65 - 32 gives cell 33: column 1, row 2, so u
  // is 0.0625 and v is 0.25.
  const uint8_t cell = static_cast<uint8_t>(byte - 32);
  const float u = static_cast<float>(cell % 16) * CELL_U;
  const float v = static_cast<float>(cell / 16) * CELL_V;
  const float left = static_cast<float>(x);
  const float right = static_cast<float>(x + GLYPH_SIZE);
  const float top = static_cast<float>(y);
  const float bottom = static_cast<float>(y + GLYPH_SIZE);
  pVertex[0] = {left, top, u, v};
  pVertex[1] = {left, bottom, u, v + CELL_V};
  pVertex[2] = {right, top, u + CELL_U, v};
  pVertex[3] = {right, bottom, u + CELL_U, v + CELL_V};
  pVertex[4] = {right, top, u + CELL_U, v};
  pVertex[5] = {left, bottom, u, v + CELL_V};
}

uint32_t UploadChars() {
  if (fs.charCount > fs.uploadChars || fs.charCount + SPARE_UPLOAD_CHARS < fs.uploadChars) {
    fs.uploadChars = fs.charCount;
  }
  return fs.uploadChars;
}

}  // namespace

void InitFont(uint32_t screenWidth, uint32_t screenHeight) {
  fs.fontTexture = LoadBMP("atari-font.bmp");
  glGenBuffers(1, &fs.fontBuffer);
  fs.fontShader = static_cast<GLuint>(LoadShader("text.vertexShader", "text.fragmentShader"));
  FATAL_CHECK(fs.fontShader);
  fs.fontScreenHalfSizeId = glGetUniformLocation(fs.fontShader, "screenHalfSize");
  FATAL_CHECK(fs.fontScreenHalfSizeId != -1);
  fs.fontPositionId = glGetAttribLocation(fs.fontShader, "vertPosition_screenspace");
  FATAL_CHECK(fs.fontPositionId != -1);
  fs.fontUVId = glGetAttribLocation(fs.fontShader, "texCoord0");
  FATAL_CHECK(fs.fontUVId != -1);
  fs.fontSamplerId = glGetUniformLocation(fs.fontShader, "textureSampler");
  FATAL_CHECK(fs.fontSamplerId != -1);

  glUseProgram(fs.fontShader);
  glUniform1i(fs.fontSamplerId, 0);
  glUniform2f(fs.fontScreenHalfSizeId, static_cast<float>(screenWidth / 2),
              static_cast<float>(screenHeight / 2));
  glUseProgram(0);

  // Without the store nothing can be queued: AddText then adds nothing and
  // RenderText draws nothing, and the benchmark runs on without its overlay.
  fs.fontBufferData = static_cast<fontVertexInfo*>(calloc(VERTS_PER_CHAR * MAX_CHARS, sizeof(fontVertexInfo)));
  fs.pSlots = static_cast<GlyphSlot*>(calloc(MAX_CHARS, sizeof(GlyphSlot)));
  if (fs.pSlots == nullptr) {
    free(fs.fontBufferData);
    fs.fontBufferData = nullptr;
  }
  fs.charCount = 0;
  fs.uploadChars = 0;
}

void AddText(const char* text, int x, int y) {
  if (fs.fontBufferData == nullptr) {
    return;
  }
  for (const char* pByte = text; *pByte != '\0' && fs.charCount < MAX_CHARS; ++pByte) {
    const unsigned char byte = static_cast<unsigned char>(*pByte);
    GlyphSlot& slot = fs.pSlots[fs.charCount];
    if (slot.byte != byte || slot.x != x || slot.y != y) {
      WriteGlyphQuad(fs.fontBufferData + VERTS_PER_CHAR * fs.charCount, x, y, byte);
      slot = {x, y, byte};
    }
    fs.charCount += 1;
    x += GLYPH_SIZE;
  }
}

void RenderText() {
  const uint32_t vertexCount = fs.charCount * VERTS_PER_CHAR;
  glBindBuffer(GL_ARRAY_BUFFER, fs.fontBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(UploadChars() * VERTS_PER_CHAR * sizeof(fontVertexInfo)),
               fs.fontBufferData, GL_STATIC_DRAW);
  glUseProgram(fs.fontShader);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fs.fontTexture);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableVertexAttribArray(static_cast<GLuint>(fs.fontPositionId));
  glVertexAttribPointer(static_cast<GLuint>(fs.fontPositionId), 2, GL_FLOAT, GL_FALSE, sizeof(fontVertexInfo),
                        reinterpret_cast<const void*>(offsetof(fontVertexInfo, x)));
  glEnableVertexAttribArray(static_cast<GLuint>(fs.fontUVId));
  glVertexAttribPointer(static_cast<GLuint>(fs.fontUVId), 2, GL_FLOAT, GL_FALSE, sizeof(fontVertexInfo),
                        reinterpret_cast<const void*>(offsetof(fontVertexInfo, u)));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertexCount));
  LogDrawCall(vertexCount, vertexCount / 3);
  fs.charCount = 0;
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
}

void DeInitFont() {
  glDeleteProgram(fs.fontShader);
  glDeleteBuffers(1, &fs.fontBuffer);
  glDeleteTextures(1, &fs.fontTexture);
  free(fs.fontBufferData);
  fs.fontBufferData = nullptr;
  free(fs.pSlots);
  fs.pSlots = nullptr;
}

void SetTextScreenSize(uint32_t screenWidth, uint32_t screenHeight) {
  glUseProgram(fs.fontShader);
  glUniform2f(fs.fontScreenHalfSizeId, static_cast<float>(screenWidth / 2), static_cast<float>(screenHeight / 2));
  glUseProgram(0);
}
