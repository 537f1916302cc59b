/*
 * Builds the GL programs that draw the scene and keeps their names and variable locations in one
 * file-wide table. For each shader type, a row of the description table gives two source files,
 * which are read, compiled and linked, and the result is queried for the locations drawing needs.
 * The counting program takes the same path from compiling on, but with source held in memory.
 * InitShaderProgram has to run in a current GL context before the getters return usable programs,
 * and DeleteShaderPrograms ends their use.
 */
#include "scene/shaderLoader.h"

#include "formats/file.h"
#include "platform/check.h"
#include "platform/progress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// One row per ShaderType, picked by the enum's value: UNTEXTURED_PHONG is 2, so the third row must
// describe it. Reordering the enum or the rows alone would pair a type with another's files.
struct ShaderDescription {
  const char* pName;       // as the overlay and results files name it
  const char* pShortName;  // in the names --analyse gives the loads it sets up
  const char* pVertexFile;
  const char* pFragmentFile;
};

// The untextured types reuse the vertex shaders of their textured twins.
constexpr ShaderDescription shaderDescriptions[NUM_SHADER_TYPES] = {
    {"PER-PIXEL LIGHTING", "per-pixel", "phong.vertexShader", "phong.fragmentShader"},
    {"PER-VERTEX LIGHTING", "per-vertex", "gouraud.vertexShader", "gouraud.fragmentShader"},
    {"PER-PIXEL UNTEXTURED", "untextured per-pixel", "phong.vertexShader", "untextured-phong.fragmentShader"},
    {"PER-VERTEX UNTEXTURED", "untextured per-vertex", "gouraud.vertexShader", "untextured-gouraud.fragmentShader"},
    {"FLAT COLORED", "flat", "flat.vertexShader", "flat.fragmentShader"},
};

// The counting program is an instrument, not a load: its source is the
// program's own, whatever the data folder's shaders say. Each fragment adds
// one to the red channel of an 8-bit target under additive blending.
constexpr const char* COUNTING_VERTEX_SHADER =
    "attribute vec3 vertPosition_modelspace;\n"
    "uniform mat4 mvpMatrix;\n"
    "void main() { gl_Position = mvpMatrix * vec4(vertPosition_modelspace, 1.0); }\n";
// An 8-bit channel stores 1.0 / 255.0 as 1, so three fragments blended additively on a cleared
// pixel read back as 3.
constexpr const char* COUNTING_FRAGMENT_SHADER =
    "precision mediump float;\n"
    "void main() { gl_FragColor = vec4(1.0 / 255.0, 0.0, 0.0, 0.0); }\n";

// The five programs of the current context, indexed by ShaderType, and the
// counting program.
struct ShaderPrograms {
  ShaderInfo programs[NUM_SHADER_TYPES];
  ShaderInfo counting;
};

// Static storage, so before the first InitShaderProgram every field is 0, the locations too,
// rather than the -1 that marks an absent name.
ShaderPrograms shaders;

}  // namespace

const char* GetShaderNameByType(ShaderType shaderType) {
  return shaderDescriptions[shaderType].pName;
}

const char* GetShaderShortName(ShaderType shaderType) {
  return shaderDescriptions[shaderType].pShortName;
}

namespace {

void ReportUnreadable(const char* filename) {
  printf("Failed to read shader file %s\n", filename);
}

// Prints an info log whose reported length includes its terminator.
void PrintInfoLog(GLint logLength, void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), GLuint object) {
  if (logLength <= 0) {
    return;
  }
  char* pLog = static_cast<char*>(malloc(static_cast<size_t>(logLength)));
  if (pLog == nullptr) {
    return;
  }
  // Makes the buffer an empty string first, so the print below stays defined even if getLog writes
  // nothing.
  pLog[0] = '\0';
  getLog(object, logLength, nullptr, pLog);
  printf("%s\n", pLog);
  free(pLog);
}

}  // namespace

// Returns the whole text in a buffer the caller must free, or null after one printed message,
// whether opening or reading failed.
const char* GetFileText(const char* filename) {
  FILE* pFile = OpenRegularFile(filename, "r");
  if (pFile == nullptr) {
    ReportUnreadable(filename);
    return nullptr;
  }
  char* pText = ReadWholeFile(pFile);
  fclose(pFile);
  if (pText == nullptr) {
    ReportUnreadable(filename);
  }
  return pText;
}

// A null source fails here before any GL call, which lets LoadShader pass on GetFileText's result
// unchecked. On failure the shader object is left for the caller.
bool CompileShader(GLuint shader, const char* shaderSource) {
  if (shaderSource == nullptr) {
    return false;
  }
  // The null length array makes GL read up to the terminating zero, so the source must have one.
  glShaderSource(shader, 1, &shaderSource, nullptr);
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status != 0) {
    return true;
  }
  puts("Failed to create a shader.");
  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  PrintInfoLog(logLength, glGetShaderInfoLog, shader);
  return false;
}

namespace {

// Links the two compiled stages; 0 after printing why it failed.
GLint LinkProgram(GLuint vs, GLuint fs) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != 0) {
    // Flagged for deletion, they live on inside the program until it goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return static_cast<GLint>(program);
  }
  puts("Failed to link shader program.");
  GLint logLength = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
  PrintInfoLog(logLength, glGetProgramInfoLog, program);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return 0;
}

// GL answers -1 for a name the linked program doesn't use. The counting program, for example, has
// only vertPosition_modelspace and mvpMatrix, so its other five locations are -1.
ShaderInfo InfoOf(GLint program) {
  const GLuint programName = static_cast<GLuint>(program);
  return {.shaderProgram = program,
          .vertLoc = glGetAttribLocation(programName, "vertPosition_modelspace"),
          .mvLoc = glGetUniformLocation(programName, "mvMatrix"),
          .mvpLoc = glGetUniformLocation(programName, "mvpMatrix"),
          .lightLoc = glGetUniformLocation(programName, "lightPosition_viewspace"),
          .normalLoc = glGetAttribLocation(programName, "vertNormal_modelspace"),
          .texcoordLoc = glGetAttribLocation(programName, "vertTexCoord0"),
          .texSamplerLoc = glGetUniformLocation(programName, "textureSampler")};
}

GLint BuildCountingProgram() {
  const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
  FATAL_CHECK(CompileShader(vs, COUNTING_VERTEX_SHADER));
  const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  FATAL_CHECK(CompileShader(fs, COUNTING_FRAGMENT_SHADER));
  return LinkProgram(vs, fs);
}

}  // namespace

// Each call compiles its own pair of shader objects, even when two types name the same vertex
// file, because LinkProgram deletes both stages whatever the outcome. An unreadable or
// uncompilable file ends in the fatal check.
GLint LoadShader(const char* vertexShaderFilename, const char* fragmentShaderFilename) {
  PrintProgress("Compiling %s", vertexShaderFilename);
  const char* vsSource = GetFileText(vertexShaderFilename);
  const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
  FATAL_CHECK(CompileShader(vs, vsSource));
  // GL copied the text in glShaderSource, so the buffer can go before linking.
  free(const_cast<char*>(vsSource));

  PrintProgress("Compiling %s", fragmentShaderFilename);
  const char* fsSource = GetFileText(fragmentShaderFilename);
  const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  FATAL_CHECK(CompileShader(fs, fsSource));
  free(const_cast<char*>(fsSource));
  return LinkProgram(vs, fs);
}

bool LoadShaderByType(ShaderType shaderType, ShaderInfo* shaderInfo) {
  const ShaderDescription& description = shaderDescriptions[shaderType];
  *shaderInfo = InfoOf(LoadShader(description.pVertexFile, description.pFragmentFile));
  return true;
}

// Overwrites the table without deleting what it held, so an earlier set must go through
// DeleteShaderPrograms first.
void InitShaderProgram() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    LoadShaderByType(static_cast<ShaderType>(type), &shaders.programs[type]);
  }
  shaders.counting = InfoOf(BuildCountingProgram());
}

// Needs the context the programs were built in to be current. The table keeps the old names
// afterwards, so nothing may draw with them until InitShaderProgram runs again.
void DeleteShaderPrograms() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    glDeleteProgram(static_cast<GLuint>(shaders.programs[type].shaderProgram));
  }
  glDeleteProgram(static_cast<GLuint>(shaders.counting.shaderProgram));
}

// The reference points into the table itself: it stays valid across a rebuild, but its contents
// then change to the new program's.
const ShaderInfo& GetShaderInfo(ShaderType shaderType) {
  return shaders.programs[shaderType];
}

const ShaderInfo& GetCountingShaderInfo() {
  return shaders.counting;
}
