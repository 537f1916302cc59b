// gridmark: draws a grid of spinning, lit, textured copies of one model, one
// draw call per copy, and shows what the GPU managed per second.

#include "cube_model.h"
#include "font.h"
#include "frog_model.h"
#include "renderStats.h"
#include "shaderLoader.h"
#include "util/file.h"
#include "util/host.h"
#include "util/ktx.h"
#include "util/mesh.h"
#include "util/native.h"
#include "util/vecmath.h"

#include <GLES2/gl2.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

enum ModelType {
  FIRST_MODEL_TYPE = 0,
  CUBE_MODEL = 0,
  FROG_MODEL,
  KID_MODEL,
  TREX_MODEL,
  ROBOT_MODEL,
  NUM_MODEL_TYPES
};

struct ModelInfo {
  float* pVertexData;
  uint16_t* pIndexData;
  GLuint vertexBuffer;
  GLuint indexBuffer;
  GLuint modelTexture;
  uint32_t numIndices;
  uint32_t numVerts;
};

struct RenderState {
  uint32_t fbWidth;
  uint32_t fbHeight;

  uint32_t numObjects;
  float yaw;

  bool showStats;
  bool backFaceCull;
  bool depthTest;
  bool renderLines;
  bool linearFiltering;
  bool mipmapping;
  float cameraDistance;
  float cameraYaw;
  bool cameraLookAway;
  bool multisampling;

  uint8_t shaderType;
  ShaderInfo shaderInfo[NUM_SHADER_TYPES];

  uint8_t modelType;
  ModelInfo modelInfo[NUM_MODEL_TYPES];
};

RenderState rs;

const char* const modelTextureFiles[NUM_MODEL_TYPES] = {"cube.ktx", "frog.ktx", "kid.ktx", "trex.ktx", "robot.ktx"};
const char* const meshFiles[NUM_MODEL_TYPES] = {nullptr, nullptr, "kid.dat", "trex.dat", "robot.dat"};
const char* const modelLabels[NUM_MODEL_TYPES] = {"12 TRIS", "496 TRIS", "5682 TRIS", "18940 TRIS", "55593 TRIS"};

constexpr uint32_t CUBE_VERTS = 24;
constexpr uint32_t CUBE_INDICES = 36;
constexpr uint32_t FROG_VERTS = 812;
constexpr uint32_t FROG_INDICES = 1488;

// ---------------------------------------------------------------------------
// Command line: options only add to what a run without them does.

constexpr uint32_t MAX_DISPLAY_SIZE = 16384;

struct Options {
  uint32_t displayWidth;  // 0: the display's own default
  uint32_t displayHeight;
  uint32_t benchmarkFrames;  // 0: run until a key or a signal stops it
  bool printOverlay;
  bool objectCountGiven;
  uint32_t objectCount;
};

void PrintUsage(FILE* pStream) {
  fputs("Usage: gridmark [--display=WxH] [--objects=N] [--frames=N] [--print-overlay] [--help]\n"
        "Draws a grid of spinning, lit, textured models and shows frames and\n"
        "triangles per second. Run it in the folder that holds its data files.\n"
        "\n"
        "  --display=WxH    size of the virtual display in pixels (default 1920x1080)\n"
        "  --objects=N      start with N objects instead of 81\n"
        "  --frames=N       draw N frames, print their mean frame rate, the start-up\n"
        "                   time and the time keys took (F and P rebuild), and stop\n"
        "  --print-overlay  print every frame's overlay lines on standard output\n"
        "  --help           show this text\n"
        "\n"
        "Keys: +/- object count, X model, H shader, F framebuffer size,\n"
        "P multisampling, I texture filter, M mipmaps, C culling, D depth test,\n"
        "W wireframe, Z camera distance, Y camera yaw, L camera look, S stats,\n"
        "R screenshot (screenshot.ppm), ESC or Ctrl-D quit.\n",
        pStream);
}

bool ParseCount(const char* pText, uint32_t minimum, uint32_t maximum, uint32_t* pValue, const char** ppEnd) {
  char* pEnd = nullptr;
  if (*pText < '0' || *pText > '9') {
    return false;
  }
  errno = 0;
  const unsigned long value = strtoul(pText, &pEnd, 10);
  if (errno != 0 || value < minimum || value > maximum) {
    return false;
  }
  *pValue = static_cast<uint32_t>(value);
  *ppEnd = pEnd;
  return true;
}

bool ParseDisplaySize(const char* pText, Options* pOptions) {
  const char* pEnd = nullptr;
  return ParseCount(pText, 1, MAX_DISPLAY_SIZE, &pOptions->displayWidth, &pEnd) && *pEnd == 'x' &&
         ParseCount(pEnd + 1, 1, MAX_DISPLAY_SIZE, &pOptions->displayHeight, &pEnd) && *pEnd == '\0';
}

bool ParseWholeCount(const char* pText, uint32_t minimum, uint32_t* pValue) {
  const char* pEnd = nullptr;
  return ParseCount(pText, minimum, UINT32_MAX, pValue, &pEnd) && *pEnd == '\0';
}

// The value of "--name=value" when pArgument is that option, else null.
const char* OptionValue(const char* pArgument, const char* pName) {
  const size_t nameLength = strlen(pName);
  return strncmp(pArgument, pName, nameLength) == 0 && pArgument[nameLength] == '=' ? pArgument + nameLength + 1
                                                                                   : nullptr;
}

bool ParseOption(const char* pArgument, Options* pOptions) {
  if (const char* pValue = OptionValue(pArgument, "--display")) {
    return ParseDisplaySize(pValue, pOptions);
  }
  if (const char* pValue = OptionValue(pArgument, "--frames")) {
    return ParseWholeCount(pValue, 1, &pOptions->benchmarkFrames);
  }
  if (const char* pValue = OptionValue(pArgument, "--objects")) {
    pOptions->objectCountGiven = true;
    return ParseWholeCount(pValue, 0, &pOptions->objectCount);
  }
  return false;
}

// Returns the exit status when the command line says the program is done
// before it starts, or -1 to run.
int ApplyOptions(int argc, char** argv, Options* pOptions) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (strcmp(argv[i], "--print-overlay") == 0) {
      pOptions->printOverlay = true;
      continue;
    }
    if (!ParseOption(argv[i], pOptions)) {
      fprintf(stderr, "gridmark: unknown or invalid option '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
  }
  if (pOptions->displayWidth != 0) {
    HostSetDisplaySize(pOptions->displayWidth, pOptions->displayHeight);
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Model set

void UploadModel(ModelInfo* pModel, const void* pVertices, uint32_t vertexBytes, const void* pIndices,
                 uint32_t indexBytes) {
  glGenBuffers(1, &pModel->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, pModel->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, vertexBytes, pVertices, GL_STATIC_DRAW);
  glGenBuffers(1, &pModel->indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pModel->indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, pIndices, GL_STATIC_DRAW);
}

void UploadBuiltInModel(ModelType type, const float* pVertices, uint32_t numVerts, const uint16_t* pIndices,
                        uint32_t numIndices) {
  ModelInfo* pModel = &rs.modelInfo[type];
  pModel->pVertexData = nullptr;
  pModel->pIndexData = nullptr;
  UploadModel(pModel, pVertices, numVerts * MESH_VERTEX_BYTES, pIndices, numIndices * sizeof(uint16_t));
  pModel->numIndices = numIndices;
  pModel->numVerts = numVerts;
}

// False when the file cannot be used; the record then stays empty.
bool LoadMeshModel(ModelType type) {
  const char* pFilename = meshFiles[type];
  FILE* pFile = OpenRegularFile(pFilename, "rb");
  if (pFile == nullptr) {
    printf("Couldn't open %s\n", pFilename);
    return false;
  }
  MeshData mesh;
  const char* pProblem = ReadMesh(pFile, &mesh);
  fclose(pFile);
  if (pProblem != nullptr) {
    printf("Couldn't load %s: %s\n", pFilename, pProblem);
    return false;
  }
  ModelInfo* pModel = &rs.modelInfo[type];
  pModel->pVertexData = mesh.pVertexData;
  pModel->pIndexData = mesh.pIndexData;
  pModel->numVerts = mesh.numVerts;
  pModel->numIndices = mesh.numIndices;
  UploadModel(pModel, mesh.pVertexData, mesh.numVerts * MESH_VERTEX_BYTES, mesh.pIndexData,
              mesh.numIndices * static_cast<uint32_t>(sizeof(uint16_t)));
  return true;
}

void InitModelBuffers() {
  UploadBuiltInModel(CUBE_MODEL, cube_verts, CUBE_VERTS, cube_indices, CUBE_INDICES);
  UploadBuiltInModel(FROG_MODEL, frog_verts, FROG_VERTS, frog_indices, FROG_INDICES);
  // A mesh file that fails leaves it and the files after it unloaded.
  for (uint8_t type = KID_MODEL; type < NUM_MODEL_TYPES; ++type) {
    if (!LoadMeshModel(static_cast<ModelType>(type))) {
      return;
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool InitShaderProgram() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    LoadShaderByType(static_cast<ShaderType>(type), &rs.shaderInfo[type]);
  }
  return true;
}

void InitModel() {
  InitModelBuffers();
  bool texturesComplete = true;
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    rs.modelInfo[type].modelTexture = LoadKTX(modelTextureFiles[type]);
    texturesComplete = texturesComplete && rs.modelInfo[type].modelTexture != 0;
  }
  if (!texturesComplete) {
    puts("Failed to load the model textures.");
  }
  InitShaderProgram();
}

void FreeModel() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    glDeleteProgram(static_cast<GLuint>(rs.shaderInfo[type].shaderProgram));
  }
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    ModelInfo* pModel = &rs.modelInfo[type];
    glDeleteBuffers(1, &pModel->vertexBuffer);
    glDeleteBuffers(1, &pModel->indexBuffer);
    free(pModel->pVertexData);
    free(pModel->pIndexData);
    glDeleteTextures(1, &pModel->modelTexture);
    *pModel = {};
  }
}

// ---------------------------------------------------------------------------
// Scene renderer

constexpr GLuint POS_SIZE = 3;
constexpr GLuint NORM_SIZE = 3;
constexpr GLuint UV_SIZE = 2;
constexpr GLsizei VERT_BYTES = 32;
constexpr float ROW_SCALE = 25.0f;
constexpr float COLUMN_STRETCH = 1.5f;
const vec4 Y_AXIS(0, 1, 0, 1);
const vec4 LIGHT_POSITION_WORLDSPACE(-30, 10, 20, 1);

const void* BufferOffset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

void SetSceneState(const ShaderInfo& currentShader, const ModelInfo& currentModel, const mat4& view) {
  const vec4 lightPosition_viewspace = view * LIGHT_POSITION_WORLDSPACE;
  glUseProgram(static_cast<GLuint>(currentShader.shaderProgram));
  glUniform3fv(currentShader.lightLoc, 1, &lightPosition_viewspace.x);
  glUniform1i(currentShader.texSamplerLoc, 0);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, currentModel.modelTexture);
  glBindBuffer(GL_ARRAY_BUFFER, currentModel.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, currentModel.indexBuffer);

  // The overlay turns culling and the depth test off after every scene.
  if (rs.backFaceCull) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (rs.depthTest) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthFunc(GL_LESS);

  glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // A location of -1 makes these calls fail without effect, which is what a
  // shader without that attribute needs.
  const GLuint vertLoc = static_cast<GLuint>(currentShader.vertLoc);
  const GLuint normalLoc = static_cast<GLuint>(currentShader.normalLoc);
  const GLuint texcoordLoc = static_cast<GLuint>(currentShader.texcoordLoc);
  glEnableVertexAttribArray(vertLoc);
  glVertexAttribPointer(vertLoc, POS_SIZE, GL_FLOAT, GL_FALSE, VERT_BYTES, BufferOffset(0));
  glEnableVertexAttribArray(normalLoc);
  glVertexAttribPointer(normalLoc, NORM_SIZE, GL_FLOAT, GL_FALSE, VERT_BYTES, BufferOffset(POS_SIZE * 4));
  glEnableVertexAttribArray(texcoordLoc);
  glVertexAttribPointer(texcoordLoc, UV_SIZE, GL_FLOAT, GL_FALSE, VERT_BYTES,
                        BufferOffset((POS_SIZE + NORM_SIZE) * 4));
}

uint32_t GridRowSize(uint32_t numObjects) {
  uint32_t rowSize = 1;
  while (rowSize * rowSize < numObjects) {
    ++rowSize;
  }
  return rowSize;
}

// One draw call per copy: the benchmark measures exactly that. Copies fill
// the grid column by column from -x, each column from -y upwards; odd rows
// sit half a step to the right.
void DrawObjectGrid(const ShaderInfo& currentShader, const ModelInfo& currentModel, const mat4& proj,
                    const mat4& view) {
  const uint32_t n = rs.numObjects;
  const uint32_t rowSize = GridRowSize(n);
  const float rowStep = n == 1 ? ROW_SCALE : ROW_SCALE / static_cast<float>(rowSize - 1);
  const GLenum mode = rs.renderLines ? GL_LINE_STRIP : GL_TRIANGLES;
  uint32_t numObjectsDrawn = 0;
  for (int32_t x = 0; static_cast<uint32_t>(x) < rowSize && numObjectsDrawn < n; ++x) {
    const float objX = n == 1 ? 0.0f : (-ROW_SCALE / 2 + static_cast<float>(x) * rowStep) * COLUMN_STRETCH;
    for (int32_t y = 0; static_cast<uint32_t>(y) < rowSize && numObjectsDrawn < n; ++y) {
      const float objXs = static_cast<float>(y % 2) * rowStep / 2 + objX;
      const float objY = n == 1 ? 0.0f : -ROW_SCALE / 2 + static_cast<float>(y) * rowStep;
      const float yaw = rs.yaw + static_cast<float>(40 * x) + static_cast<float>(50 * y);
      const mat4 modelRotate = mat4::rotate(yaw, Y_AXIS);
      const mat4 modelTranslate = mat4::translate(vec4(objXs, objY, 0, 1));
      const mat4 model = modelTranslate * modelRotate;
      const mat4 mv = view * model;
      const mat4 mvp = (proj * view) * model;
      glUniformMatrix4fv(currentShader.mvLoc, 1, GL_FALSE, &mv.x.x);
      glUniformMatrix4fv(currentShader.mvpLoc, 1, GL_FALSE, &mvp.x.x);
      glDrawElements(mode, static_cast<GLsizei>(currentModel.numIndices), GL_UNSIGNED_SHORT, BufferOffset(0));
      LogDrawCall(currentModel.numVerts, currentModel.numIndices / 3);
      numObjectsDrawn += 1;
    }
  }
}

void Render() {
  // The aspect ratio of the first frame stays: framebuffer changes keep it
  // nearly the same.
  static const mat4 proj =
      mat4::perspective(45, static_cast<float>(rs.fbWidth) / static_cast<float>(rs.fbHeight), 1, 1000);
  const vec4 lookPos(0, 2.3f, rs.cameraLookAway ? 100.0f : 0.0f, 1);
  const vec4 eye = mat4::rotate(rs.cameraYaw, Y_AXIS) * vec4(0, 0, rs.cameraDistance, 1);
  const mat4 view = mat4::lookAt(eye, lookPos, Y_AXIS);
  const ShaderInfo& currentShader = rs.shaderInfo[rs.shaderType];
  const ModelInfo& currentModel = rs.modelInfo[rs.modelType];

  SetSceneState(currentShader, currentModel, view);
  DrawObjectGrid(currentShader, currentModel, proj, view);

  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// ---------------------------------------------------------------------------
// Display settings actions

void ApplyTextureFilter() {
  GLint minFilter;
  GLint magFilter;
  if (rs.linearFiltering) {
    minFilter = rs.mipmapping ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    magFilter = GL_LINEAR;
  } else {
    minFilter = rs.mipmapping ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    magFilter = GL_NEAREST;
  }
  glBindTexture(GL_TEXTURE_2D, rs.modelInfo[rs.modelType].modelTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The old context takes every GL object with it; FreeModel and DeInitFont
// then only release memory, and everything is read and built anew.
void ResetFramebuffer() {
  ReInitDisplay(&rs.fbWidth, &rs.fbHeight, rs.multisampling);
  FreeModel();
  DeInitFont();
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);
  ApplyTextureFilter();
}

void SetNextFramebufferResolution() {
  if (rs.fbHeight > 320) {
    rs.fbWidth = (2 * rs.fbWidth) / 3;
    rs.fbHeight = (2 * rs.fbHeight) / 3;
  } else {
    rs.fbWidth = 0;
    rs.fbHeight = 0;
  }
  ResetFramebuffer();
}

// ---------------------------------------------------------------------------
// Main loop

void SetStartValues() {
  rs.numObjects = 81;
  rs.showStats = true;
  rs.backFaceCull = true;
  rs.depthTest = true;
  rs.renderLines = false;
  rs.linearFiltering = true;
  rs.mipmapping = true;
  rs.cameraDistance = 40.0f;
  rs.cameraYaw = 0.0f;
  rs.shaderType = PHONG;
  rs.cameraLookAway = false;
  rs.modelType = CUBE_MODEL;
  rs.multisampling = false;
}

void Flip(bool* pSwitch) {
  *pSwitch = *pSwitch ^ 1;
}

// Applies one key; false when the key ends the frame loop.
bool ApplyKey(int32_t key) {
  switch (key) {
    case 27:  // ESC, and the first byte of every cursor and function key
    case 4:   // Ctrl-D
      return false;
    case '-':
      if (rs.numObjects > 0) {
        rs.numObjects -= 1;
      }
      break;
    case '=':
    case '+':
      rs.numObjects += 1;
      break;
    case 's':
    case 'S':
      Flip(&rs.showStats);
      break;
    case 'c':
    case 'C':
      Flip(&rs.backFaceCull);
      break;
    case 'd':
    case 'D':
      Flip(&rs.depthTest);
      break;
    case 'w':
    case 'W':
      Flip(&rs.renderLines);
      break;
    case 'f':
    case 'F':
      SetNextFramebufferResolution();
      break;
    case 'i':
    case 'I':
      Flip(&rs.linearFiltering);
      ApplyTextureFilter();
      break;
    case 'm':
    case 'M':
      Flip(&rs.mipmapping);
      ApplyTextureFilter();
      break;
    case 'z':
    case 'Z':
      rs.cameraDistance -= 5.0f;
      if (rs.cameraDistance < 5.0f) {
        rs.cameraDistance = 60.0f;
      }
      break;
    case 'y':
    case 'Y':
      rs.cameraYaw += 30.0f;
      if (rs.cameraYaw > 90.0f) {
        rs.cameraYaw = -90.0f;
      }
      break;
    case 'h':
    case 'H':
      rs.shaderType = static_cast<uint8_t>((rs.shaderType + 1) % NUM_SHADER_TYPES);
      break;
    case 'l':
    case 'L':
      Flip(&rs.cameraLookAway);
      break;
    case 'x':
    case 'X':
      rs.modelType = static_cast<uint8_t>((rs.modelType + 1) % NUM_MODEL_TYPES);
      // Every texture keeps the filters it had when last current; the model
      // that becomes current must show the switches the overlay shows.
      ApplyTextureFilter();
      break;
    case 'p':
    case 'P':
      Flip(&rs.multisampling);
      ResetFramebuffer();
      break;
    case 'r':
    case 'R':
      SaveScreenshot();
      break;
    default:
      break;
  }
  return true;
}

// Wraps like the 32-bit arithmetic it stands for instead of overflowing.
uint32_t MicrosecsBetween(const timespec& then, const timespec& now) {
  const uint32_t seconds = static_cast<uint32_t>(now.tv_sec - then.tv_sec);
  const int32_t microsecs = static_cast<int32_t>((now.tv_nsec - then.tv_nsec) / 1000);
  return seconds * 1000000u + static_cast<uint32_t>(microsecs);
}

// Truncates toward zero; past the top gives the largest value, NaN gives 0.
uint32_t ToUint32Saturated(float value) {
  if (!(value >= 0.0f)) {
    return 0;
  }
  if (value >= 4294967296.0f) {
    return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

const char* OnOff(bool value) {
  return value ? "ON" : "OFF";
}

struct FrameFigures {
  float fps;
  uint32_t tris;
  uint32_t verts;
  uint32_t trisPerSec;
};

// Where the overlay's rows go, and whether they are printed as well.
struct OverlayRows {
  uint32_t textRow;
  bool print;
};

void QueueRow(const char* text, OverlayRows* pRows) {
  AddText(text, 0, static_cast<int>(pRows->textRow * 20));
  pRows->textRow += 1;
  if (pRows->print) {
    puts(text);
  }
}

void QueueDetailRows(const FrameFigures& figures, char* textBuf, size_t textBufSize, OverlayRows* pRows) {
  snprintf(textBuf, textBufSize, "%d VERTS/FRAME", static_cast<int>(figures.verts));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "+/-: OBJECT COUNT [%d]", static_cast<int>(rs.numObjects));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "X: OBJECT COMPLEXITY [%s]", modelLabels[rs.modelType]);
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "F: FRAMEBUFFER [%d X %d]", static_cast<int>(rs.fbWidth),
           static_cast<int>(rs.fbHeight));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "P: MULTISAMPLING [%s]", OnOff(rs.multisampling));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "H: SHADER [%s]", GetShaderNameByType(static_cast<ShaderType>(rs.shaderType)));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "I: TEXTURE FILTER [%s]", rs.linearFiltering ? "LINEAR" : "NEAREST");
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "M: MIPMAPS [%s]", OnOff(rs.mipmapping));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "C: BACKFACE CULLING [%s]", OnOff(rs.backFaceCull));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "D: DEPTH TEST [%s]", OnOff(rs.depthTest));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "W: WIREFRAME [%s]", OnOff(rs.renderLines));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "Z: CAMERA DISTANCE [%d]", static_cast<int>(rs.cameraDistance));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "Y: CAMERA YAW [%d]", static_cast<int>(rs.cameraYaw));
  QueueRow(textBuf, pRows);
  snprintf(textBuf, textBufSize, "L: CAMERA LOOK [%s]", rs.cameraLookAway ? "AWAY" : "TOWARDS");
  QueueRow(textBuf, pRows);
  QueueRow("S: STATS DISPLAY [ON]", pRows);
  QueueRow("ESC: EXIT", pRows);
}

void QueueOverlay(const FrameFigures& figures, bool printOverlay) {
  OverlayRows rows = {0, printOverlay};
  char textBuf[100];
  memset(textBuf, 0, sizeof(textBuf));
  snprintf(textBuf, sizeof(textBuf), "%3.0f FPS %.1fM TRIS/SEC %.1fK TRIS/FRAME", static_cast<double>(figures.fps),
           static_cast<double>(static_cast<float>(figures.trisPerSec) / 1000000.0f),
           static_cast<double>(static_cast<float>(figures.tris) / 1000.0f));
  MirrorStatusLine(textBuf);
  QueueRow(textBuf, &rows);
  if (rs.showStats) {
    QueueDetailRows(figures, textBuf, sizeof(textBuf), &rows);
  }
}

// The figures of this pass: its scene plus the previous pass's text, and the
// rate of the previous pass, unsmoothed.
FrameFigures TakeFrameFigures(uint32_t frameTimeMicrosecs) {
  FrameFigures figures;
  figures.fps = 1000000.0f / static_cast<float>(frameTimeMicrosecs);
  figures.tris = GetTriangleCount();
  figures.verts = GetVertexCount();
  figures.trisPerSec = ToUint32Saturated(static_cast<float>(figures.tris) * figures.fps);
  ResetRenderStats();
  return figures;
}

double SecondsBetween(const timespec& from, const timespec& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) + static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

struct LoopFigures {
  uint32_t framesDrawn;
  uint32_t keysApplied;
  double keySeconds;
};

// F and P rebuild the display inside their pass, so a benchmark run reports
// the time keys took apart from the frames'.
bool ApplyTimedKey(int32_t key, LoopFigures* pFigures) {
  timespec before;
  clock_gettime(CLOCK_MONOTONIC, &before);
  const bool keepRunning = ApplyKey(key);
  timespec after;
  clock_gettime(CLOCK_MONOTONIC, &after);
  pFigures->keysApplied += 1;
  pFigures->keySeconds += SecondsBetween(before, after);
  return keepRunning;
}

// Runs passes until a signal, a quitting key, or the frame count of a
// benchmark run.
LoopFigures RunFrameLoop(const Options& options) {
  const uint32_t benchmarkFrames = options.benchmarkFrames;
  timespec then;
  clock_gettime(CLOCK_MONOTONIC, &then);
  LoopFigures figures = {0, 0, 0.0};
  while (!ShouldTerminate() && (benchmarkFrames == 0 || figures.framesDrawn < benchmarkFrames)) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint32_t frameTimeMicrosecs = MicrosecsBetween(then, now);
    then = now;
    const int32_t key = GetKey();
    // Only a benchmark run reads the clock around its keys.
    const bool keepRunning = key == -1 || (benchmarkFrames != 0 ? ApplyTimedKey(key, &figures) : ApplyKey(key));
    if (!keepRunning) {
      break;
    }
    rs.yaw += static_cast<float>(frameTimeMicrosecs) * 0.0001f;
    Render();
    QueueOverlay(TakeFrameFigures(frameTimeMicrosecs), options.printOverlay);
    RenderText();
    SwapBuffers();
    figures.framesDrawn += 1;
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  timespec processStart;
  clock_gettime(CLOCK_MONOTONIC, &processStart);
  Options options = {0, 0, 0, false, false, 0};
  const int optionsStatus = ApplyOptions(argc, argv, &options);
  if (optionsStatus >= 0) {
    return optionsStatus;
  }

  rs.fbWidth = 0;
  rs.fbHeight = 0;
  InitPlatform(&rs.fbWidth, &rs.fbHeight, false);
  SetStartValues();
  if (options.objectCountGiven) {
    rs.numObjects = options.objectCount;
  }
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);

  timespec loopStart;
  clock_gettime(CLOCK_MONOTONIC, &loopStart);
  const LoopFigures figures = RunFrameLoop(options);
  timespec loopEnd;
  clock_gettime(CLOCK_MONOTONIC, &loopEnd);

  EndStatusLine();
  if (options.benchmarkFrames != 0) {
    const double seconds = SecondsBetween(loopStart, loopEnd);
    printf("%u frames in %.3f s: %.2f FPS\n", figures.framesDrawn, seconds, figures.framesDrawn / seconds);
    printf("Started in %.3f s; %u keys took %.3f s\n", SecondsBetween(processStart, loopStart),
           figures.keysApplied, figures.keySeconds);
  }
  puts("Cleaning up");
  FreeModel();
  DeInitFont();
  DeinitPlatform();
  return 0;
}
