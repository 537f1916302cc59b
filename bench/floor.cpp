// The floor under gridmark's frame rate: the GL calls of a gridmark frame
// (scene, text overlay, present) with nothing of the application around them.
// The matrices and the overlay's vertices are made once before the loop, so a
// frame costs what the GL and the present cost and nothing else. The copies
// spin as gridmark's do, through poses made beforehand: how much of the
// framebuffer a cube covers depends on its turn, so a still grid would fill
// another number of pixels than gridmark's. Its set-up
// loads and builds what gridmark's does, from the same files, so the start-up
// and rebuild times can be set beside gridmark's too.
//
//   floor_bench [--present=fence|finish] OBJECTS SIZES FRAMES
//
// SIZES is one framebuffer size WxH, or several separated by commas: the
// display starts at the first and is rebuilt to each next one at the start of
// the first passes, as gridmark's F key does, so both programs can reach the
// same framebuffer the same way. Prints the same summary line as
// `gridmark --frames=N`, then the start-up and rebuild times, and the CPU
// time per frame of the rendering thread and of the whole process, as
// gridmark's summary does.

#include "display/surface.h"
#include "formats/bitmap.h"
#include "formats/file.h"
#include "formats/ktx.h"
#include "formats/mesh.h"
#include "math/vecmath.h"
#include "platform/clock.h"
#include "scene/models.h"
#include "scene/shaderLoader.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MAX_SIZES = 8;
// The spin's poses, one every SPIN_STEP_DEGREES of the whole turn.
constexpr uint32_t SPIN_STEPS = 36;
constexpr float SPIN_STEP_DEGREES = 360.0f / SPIN_STEPS;
// gridmark's spin rate.
constexpr float SPIN_DEGREES_PER_MICROSEC = 0.0001f;

struct FloorOptions {
  bool finishEveryFrame;  // glFinish instead of the display's present
  uint32_t numObjects;
  FramebufferSize sizes[MAX_SIZES];
  uint32_t numSizes;
  uint32_t frames;
};

struct ModelBuffers {
  GLuint vertexBuffer;
  GLuint indexBuffer;
  GLsizei numIndices;
};

struct TextProgram {
  GLuint program;
  GLint screenHalfSizeLoc;
  GLint positionLoc;
  GLint uvLoc;
  GLint samplerLoc;
};

// Everything gridmark builds in a context: five models, five textures, five
// shader programs, the font and its program.
struct FloorScene {
  ModelBuffers models[NUM_MODEL_TYPES];
  GLuint textures[NUM_MODEL_TYPES];
  ShaderInfo shaders[NUM_SHADER_TYPES];
  GLuint fontTexture;
  GLuint fontBuffer;
  TextProgram text;
};

struct CopyMatrices {
  mat4 mv;
  mat4 mvp;
};

struct TextVertex {
  float x;
  float y;
  float u;
  float v;
};

// What the frames send, made before the loop: the copies' matrices of every
// spin pose one after the other, numCopies a pose.
struct FrameData {
  vec4 lightPosition_viewspace;
  uint32_t numCopies;
  std::vector<CopyMatrices> poses;
  std::vector<TextVertex> text;
};

// ---------------------------------------------------------------------------
// Set-up: the same files, uploads and compilations as gridmark's model set
// and text overlay.

ModelBuffers UploadModel(const void* pVertices, uint32_t vertexBytes, const uint16_t* pIndices,
                         uint32_t numIndices) {
  ModelBuffers model = {0, 0, static_cast<GLsizei>(numIndices)};
  glGenBuffers(1, &model.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, model.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, vertexBytes, pVertices, GL_STATIC_DRAW);
  glGenBuffers(1, &model.indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, numIndices * sizeof(uint16_t), pIndices, GL_STATIC_DRAW);
  return model;
}

ModelBuffers LoadMeshModel(const char* pFilename) {
  FILE* pFile = OpenRegularFile(pFilename, "rb");
  MeshData mesh = {nullptr, nullptr, 0, 0};
  const char* pProblem = pFile == nullptr ? "cannot open it" : ReadMesh(pFile, &mesh);
  if (pFile != nullptr) {
    fclose(pFile);
  }
  if (pProblem != nullptr) {
    fprintf(stderr, "floor_bench: %s: %s\n", pFilename, pProblem);
    exit(1);
  }
  const ModelBuffers model =
      UploadModel(mesh.pVertexData, mesh.numVerts * MESH_VERTEX_BYTES, mesh.pIndexData, mesh.numIndices);
  free(mesh.pVertexData);
  free(mesh.pIndexData);
  return model;
}

TextProgram LoadTextProgram(uint32_t width, uint32_t height) {
  TextProgram text;
  text.program = static_cast<GLuint>(LoadShader("text.vertexShader", "text.fragmentShader"));
  text.screenHalfSizeLoc = glGetUniformLocation(text.program, "screenHalfSize");
  text.positionLoc = glGetAttribLocation(text.program, "vertPosition_screenspace");
  text.uvLoc = glGetAttribLocation(text.program, "texCoord0");
  text.samplerLoc = glGetUniformLocation(text.program, "textureSampler");
  glUseProgram(text.program);
  glUniform1i(text.samplerLoc, 0);
  glUniform2f(text.screenHalfSizeLoc, static_cast<float>(width / 2), static_cast<float>(height / 2));
  glUseProgram(0);
  return text;
}

void LoadScene(FloorScene* pScene, FramebufferSize size) {
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    const BuiltInMesh* pMesh = models[type].pBuiltInMesh;
    pScene->models[type] = pMesh != nullptr ? UploadModel(pMesh->pVertices, pMesh->numVerts * MESH_VERTEX_BYTES,
                                                          pMesh->pIndices, pMesh->numIndices)
                                            : LoadMeshModel(models[type].pMeshFile);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  std::string glProblem;
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    pScene->textures[type] = LoadKTX(models[type].pTextureFile, &glProblem);
  }
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    LoadShaderByType(static_cast<ShaderType>(type), &pScene->shaders[type]);
  }
  pScene->fontTexture = LoadBMP("atari-font.bmp");
  glGenBuffers(1, &pScene->fontBuffer);
  pScene->text = LoadTextProgram(size.width, size.height);
}

// The old context takes every GL object with it, as in gridmark's rebuild.
void RebuildDisplay(FloorScene* pScene, FramebufferSize size) {
  ReInitDisplay(size.width, size.height, false);
  LoadScene(pScene, size);
}

// ---------------------------------------------------------------------------
// What a frame sends, made once.

// gridmark's object grid: column by column from -x, each column from -y
// upwards, odd rows half a step to the right, each copy turned by 40 degrees
// per column and 50 per row. The same places make the same pixels to fill.
void AppendGridMatrices(uint32_t n, float spin, const mat4& proj, const mat4& view,
                        std::vector<CopyMatrices>* pCopies) {
  uint32_t rowSize = 1;
  while (rowSize * rowSize < n) {
    ++rowSize;
  }
  const float rowStep = n == 1 ? 25.0f : 25.0f / static_cast<float>(rowSize - 1);
  uint32_t made = 0;
  for (uint32_t x = 0; x < rowSize && made < n; ++x) {
    const float objX = n == 1 ? 0.0f : (-12.5f + static_cast<float>(x) * rowStep) * 1.5f;
    for (uint32_t y = 0; y < rowSize && made < n; ++y) {
      const float objXs = static_cast<float>(y % 2) * rowStep / 2 + objX;
      const float objY = n == 1 ? 0.0f : -12.5f + static_cast<float>(y) * rowStep;
      const mat4 model = mat4::translate(vec4(objXs, objY, 0, 1)) *
                         mat4::rotate(spin + static_cast<float>(40 * x + 50 * y), vec4(0, 1, 0, 1));
      pCopies->push_back({view * model, (proj * view) * model});
      made += 1;
    }
  }
}

void AppendGlyph(std::vector<TextVertex>* pVertices, float x, float y, unsigned char byte) {
  const uint8_t cell = static_cast<uint8_t>(byte - 32);
  const float u = static_cast<float>(cell % 16) * 0.0625f;
  const float v = static_cast<float>(cell / 16) * 0.125f;
  const TextVertex topLeft = {x, y, u, v};
  const TextVertex bottomLeft = {x, y + 16, u, v + 0.125f};
  const TextVertex topRight = {x + 16, y, u + 0.0625f, v};
  const TextVertex bottomRight = {x + 16, y + 16, u + 0.0625f, v + 0.125f};
  pVertices->insert(pVertices->end(), {topLeft, bottomLeft, topRight, bottomRight, topRight, bottomLeft});
}

// gridmark's 19 overlay rows at these settings, in its order: cube counts
// and a typical rate in the first two, the keys' rows, typical CPU and GPU
// times, and the conditions as the build machine shows them (no sensor but
// the load average) in the last: about as many characters to upload and
// draw.
std::vector<TextVertex> OverlayVertices(uint32_t numObjects, FramebufferSize size) {
  char figuresRow[64];
  char vertexRow[64];
  char objectRow[64];
  char framebufferRow[64];
  const float trisPerFrame = 12.0f * static_cast<float>(numObjects);
  snprintf(figuresRow, sizeof(figuresRow), "  7 FPS %.1fM TRIS/SEC %.1fK TRIS/FRAME",
           static_cast<double>(trisPerFrame * 7 / 1000000), static_cast<double>(trisPerFrame / 1000));
  snprintf(vertexRow, sizeof(vertexRow), "%u VERTS/FRAME", 24 * numObjects);
  snprintf(objectRow, sizeof(objectRow), "+/-: OBJECT COUNT [%u]", numObjects);
  snprintf(framebufferRow, sizeof(framebufferRow), "F: FRAMEBUFFER [%u X %u]", size.width, size.height);
  const char* const rows[] = {figuresRow, vertexRow, objectRow, "X: OBJECT COMPLEXITY [12 TRIS]", framebufferRow,
                              "P: MULTISAMPLING [OFF]", "H: SHADER [PER-PIXEL LIGHTING]", "I: TEXTURE FILTER [LINEAR]",
                              "M: MIPMAPS [ON]", "C: BACKFACE CULLING [ON]", "D: DEPTH TEST [ON]",
                              "W: WIREFRAME [OFF]", "Z: CAMERA DISTANCE [40]", "Y: CAMERA YAW [0]",
                              "L: CAMERA LOOK [TOWARDS]", "S: STATS DISPLAY [ON]", "ESC: EXIT",
                              "CPU 14.2 MS PROCESS 15.0 MS GPU 6.1 MS", "TEMP - CPU - LOAD 1.52"};
  std::vector<TextVertex> vertices;
  float y = 0;
  for (const char* pRow : rows) {
    float x = 0;
    for (const char* pByte = pRow; *pByte != '\0'; ++pByte) {
      AppendGlyph(&vertices, x, y, static_cast<unsigned char>(*pByte));
      x += 16;
    }
    y += 20;
  }
  return vertices;
}

// The camera at its start place: 40 units out on +z, looking at the grid.
FrameData MakeFrameData(const FloorOptions& options) {
  // The frames are drawn at the last size, with its shape, as gridmark's.
  const FramebufferSize drawn = options.sizes[options.numSizes - 1];
  const mat4 proj =
      mat4::perspective(45, static_cast<float>(drawn.width) / static_cast<float>(drawn.height), 1, 1000);
  const mat4 view = mat4::lookAt(vec4(0, 0, 40, 1), vec4(0, 2.3f, 0, 1), vec4(0, 1, 0, 1));
  FrameData frame;
  frame.lightPosition_viewspace = view * vec4(-30, 10, 20, 1);
  frame.numCopies = options.numObjects;
  frame.poses.reserve(static_cast<size_t>(SPIN_STEPS) * options.numObjects);
  for (uint32_t step = 0; step < SPIN_STEPS; ++step) {
    AppendGridMatrices(options.numObjects, static_cast<float>(step) * SPIN_STEP_DEGREES, proj, view, &frame.poses);
  }
  frame.text = OverlayVertices(options.numObjects, drawn);
  return frame;
}

// ---------------------------------------------------------------------------
// One frame: gridmark's GL calls in gridmark's order.

const void* BufferOffset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

void DrawScene(const FloorScene& scene, const FrameData& frame, uint32_t pose) {
  const ShaderInfo& shader = scene.shaders[PHONG];
  const ModelBuffers& cube = scene.models[CUBE_MODEL];
  glUseProgram(static_cast<GLuint>(shader.shaderProgram));
  glUniform3fv(shader.lightLoc, 1, &frame.lightPosition_viewspace.x);
  glUniform1i(shader.texSamplerLoc, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene.textures[CUBE_MODEL]);
  glBindBuffer(GL_ARRAY_BUFFER, cube.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cube.indexBuffer);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnableVertexAttribArray(static_cast<GLuint>(shader.vertLoc));
  glVertexAttribPointer(static_cast<GLuint>(shader.vertLoc), 3, GL_FLOAT, GL_FALSE, 32, BufferOffset(0));
  glEnableVertexAttribArray(static_cast<GLuint>(shader.normalLoc));
  glVertexAttribPointer(static_cast<GLuint>(shader.normalLoc), 3, GL_FLOAT, GL_FALSE, 32, BufferOffset(12));
  glEnableVertexAttribArray(static_cast<GLuint>(shader.texcoordLoc));
  glVertexAttribPointer(static_cast<GLuint>(shader.texcoordLoc), 2, GL_FLOAT, GL_FALSE, 32, BufferOffset(24));
  const CopyMatrices* pPose = frame.poses.data() + static_cast<size_t>(pose) * frame.numCopies;
  for (const CopyMatrices* pCopy = pPose; pCopy != pPose + frame.numCopies; ++pCopy) {
    const CopyMatrices& copy = *pCopy;
    glUniformMatrix4fv(shader.mvLoc, 1, GL_FALSE, &copy.mv.x.x);
    glUniformMatrix4fv(shader.mvpLoc, 1, GL_FALSE, &copy.mvp.x.x);
    glDrawElements(GL_TRIANGLES, cube.numIndices, GL_UNSIGNED_SHORT, BufferOffset(0));
  }
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The pose of gridmark's spin after this long in the frame loop.
uint32_t SpinPose(double loopSeconds) {
  const double spin = loopSeconds * 1e6 * SPIN_DEGREES_PER_MICROSEC;
  return static_cast<uint32_t>(spin / SPIN_STEP_DEGREES) % SPIN_STEPS;
}

void DrawOverlay(const FloorScene& scene, const FrameData& frame) {
  const TextProgram& text = scene.text;
  glBindBuffer(GL_ARRAY_BUFFER, scene.fontBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.text.size() * sizeof(TextVertex)),
               frame.text.data(), GL_STATIC_DRAW);
  glUseProgram(text.program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene.fontTexture);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableVertexAttribArray(static_cast<GLuint>(text.positionLoc));
  glVertexAttribPointer(static_cast<GLuint>(text.positionLoc), 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                        BufferOffset(0));
  glEnableVertexAttribArray(static_cast<GLuint>(text.uvLoc));
  glVertexAttribPointer(static_cast<GLuint>(text.uvLoc), 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                        BufferOffset(8));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(frame.text.size()));
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
}

// The display's present keeps one frame in flight; finishing waits for every
// frame, for comparing the two.
void Present(bool finishEveryFrame) {
  if (finishEveryFrame) {
    glFlush();
    glFinish();
  } else {
    SwapBuffers();
  }
}

// ---------------------------------------------------------------------------
// Command line

bool ParseSizes(const char* pText, FloorOptions* pOptions) {
  pOptions->numSizes = 0;
  while (pOptions->numSizes < MAX_SIZES) {
    char* pEnd = nullptr;
    const unsigned long width = strtoul(pText, &pEnd, 10);
    if (*pEnd != 'x') {
      return false;
    }
    const unsigned long height = strtoul(pEnd + 1, &pEnd, 10);
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
      return false;
    }
    pOptions->sizes[pOptions->numSizes++] = {.width = static_cast<uint32_t>(width),
                                             .height = static_cast<uint32_t>(height)};
    if (*pEnd == '\0') {
      return true;
    }
    if (*pEnd != ',') {
      return false;
    }
    pText = pEnd + 1;
  }
  return false;
}

bool ParseCount(const char* pText, uint32_t* pValue) {
  char* pEnd = nullptr;
  const unsigned long value = strtoul(pText, &pEnd, 10);
  *pValue = static_cast<uint32_t>(value);
  return pEnd != pText && *pEnd == '\0' && value <= UINT32_MAX;
}

bool ParseArguments(int argc, char** argv, FloorOptions* pOptions) {
  int first = 1;
  if (argc > 1 && strncmp(argv[1], "--present=", 10) == 0) {
    const char* pMode = argv[1] + 10;
    if (strcmp(pMode, "finish") != 0 && strcmp(pMode, "fence") != 0) {
      return false;
    }
    pOptions->finishEveryFrame = strcmp(pMode, "finish") == 0;
    first = 2;
  }
  return argc - first == 3 && ParseCount(argv[first], &pOptions->numObjects) &&
         ParseSizes(argv[first + 1], pOptions) && ParseCount(argv[first + 2], &pOptions->frames) &&
         pOptions->frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
  FloorOptions options = {};
  if (!ParseArguments(argc, argv, &options)) {
    fputs("Usage: floor_bench [--present=fence|finish] OBJECTS WxH[,WxH...] FRAMES\n", stderr);
    return 2;
  }
  const FrameData frame = MakeFrameData(options);

  // From here on the floor does what gridmark does before its first frame.
  const timespec setupStart = MonotonicNow();
  InitDisplay(options.sizes[0].width, options.sizes[0].height, false);
  FloorScene scene;
  LoadScene(&scene, options.sizes[0]);
  const double startupSeconds = SecondsSince(setupStart);

  const timespec loopStart = MonotonicNow();
  const timespec threadCpuStart = ThreadCpuNow();
  const timespec processCpuStart = ProcessCpuNow();
  uint32_t rebuilds = 0;
  double rebuildSeconds = 0;
  for (uint32_t pass = 0; pass < options.frames; ++pass) {
    if (pass + 1 < options.numSizes) {
      const timespec rebuildStart = MonotonicNow();
      RebuildDisplay(&scene, options.sizes[pass + 1]);
      rebuildSeconds += SecondsSince(rebuildStart);
      rebuilds += 1;
    }
    DrawScene(scene, frame, SpinPose(SecondsSince(loopStart)));
    DrawOverlay(scene, frame);
    Present(options.finishEveryFrame);
  }
  const double seconds = SecondsSince(loopStart);
  const double threadCpuSeconds = SecondsBetween(threadCpuStart, ThreadCpuNow());
  const double processCpuSeconds = SecondsBetween(processCpuStart, ProcessCpuNow());

  printf("%u frames in %.3f s: %.2f FPS\n", options.frames, seconds, options.frames / seconds);
  printf("Started in %.3f s; %u rebuilds took %.3f s\n", startupSeconds, rebuilds, rebuildSeconds);
  printf("Per frame: CPU %.2f ms the rendering thread, %.2f ms the whole process\n",
         threadCpuSeconds * 1000.0 / options.frames, processCpuSeconds * 1000.0 / options.frames);
  DeinitPlatform();
  return 0;
}
