/*
 * Turns pairs of shader files into linked GL programs and keeps one per shader type in a file-wide
 * table. InitShaderProgram fills the table: for each type, LoadShaderByType has LoadShader read,
 * compile and link the two files, then looks up the locations the scene feeds. GetShaderInfo hands
 * out references into that table, so it is useful only between InitShaderProgram and
 * DeleteShaderPrograms, with the same GL context current. An unreadable file or a failed compile
 * hits a fatal check, while a failed link is printed and gives program 0.
 */
#include "scene/shaderLoader.h"

#include "formats/file.h"
#include "platform/check.h"
#include "platform/progress.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by ShaderType, so the order must follow the enum, as in shaderFilenames below: GOURAUD
// is 1 and picks "PER-VERTEX LIGHTING" here and the gouraud pair there.
const char* const shaderNames[NUM_SHADER_TYPES] = {
    "PER-PIXEL LIGHTING", "PER-VERTEX LIGHTING", "PER-PIXEL UNTEXTURED", "PER-VERTEX UNTEXTURED", "FLAT COLORED"};

// Vertex shader, then fragment shader. The untextured types reuse the vertex
// shaders of their textured twins.
const char* const shaderFilenames[NUM_SHADER_TYPES][2] = {
    {"phong.vertexShader", "phong.fragmentShader"},
    {"gouraud.vertexShader", "gouraud.fragmentShader"},
    {"phong.vertexShader", "untextured-phong.fragmentShader"},
    {"gouraud.vertexShader", "untextured-gouraud.fragmentShader"},
    {"flat.vertexShader", "flat.fragmentShader"},
};

// The five programs of the current context, indexed by ShaderType.
struct ShaderPrograms {
  ShaderInfo programs[NUM_SHADER_TYPES];
};

ShaderPrograms shaders;

}  // namespace

// The type indexes the table unchecked, so it must be below NUM_SHADER_TYPES.
const char* GetShaderNameByType(ShaderType shaderType) {
  return shaderNames[shaderType];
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
  // Leaves an empty string to print should getLog write nothing.
  pLog[0] = '\0';
  getLog(object, logLength, nullptr, pLog);
  printf("%s\n", pLog);
  free(pLog);
}

}  // namespace

// Returns the file's text, which the caller must free, or null after printing the file's name.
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

bool CompileShader(GLuint shader, const char* shaderSource) {
  if (shaderSource == nullptr) {
    return false;
  }
  // The null length array tells GL that the source ends at its terminator. GL copies the text, so
  // the caller may free it afterwards.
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

GLint LoadShader(const char* vertexShaderFilename, const char* fragmentShaderFilename) {
  PrintProgress("Compiling %s", vertexShaderFilename);
  const char* vsSource = GetFileText(vertexShaderFilename);
  const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
  // Also catches an unreadable file: GetFileText then gave null, which CompileShader refuses.
  FATAL_CHECK(CompileShader(vs, vsSource));
  free(const_cast<char*>(vsSource));

  PrintProgress("Compiling %s", fragmentShaderFilename);
  const char* fsSource = GetFileText(fragmentShaderFilename);
  const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  FATAL_CHECK(CompileShader(fs, fsSource));
  free(const_cast<char*>(fsSource));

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
  // Deleting the program detaches both shaders, so the deletions that follow free them at once.
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return 0;
}

bool LoadShaderByType(ShaderType shaderType, ShaderInfo* shaderInfo) {
  const GLint program = LoadShader(shaderFilenames[shaderType][0], shaderFilenames[shaderType][1]);
  const GLuint programName = static_cast<GLuint>(program);
  shaderInfo->shaderProgram = program;
  shaderInfo->vertLoc = glGetAttribLocation(programName, "vertPosition_modelspace");
  shaderInfo->normalLoc = glGetAttribLocation(programName, "vertNormal_modelspace");
  shaderInfo->texcoordLoc = glGetAttribLocation(programName, "vertTexCoord0");
  shaderInfo->mvLoc = glGetUniformLocation(programName, "mvMatrix");
  shaderInfo->mvpLoc = glGetUniformLocation(programName, "mvpMatrix");
  shaderInfo->lightLoc = glGetUniformLocation(programName, "lightPosition_viewspace");
  shaderInfo->texSamplerLoc = glGetUniformLocation(programName, "textureSampler");
  return true;
}

void InitShaderProgram() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    LoadShaderByType(static_cast<ShaderType>(type), &shaders.programs[type]);
  }
}

// The table keeps the old names, so InitShaderProgram must run again before an entry is used. A 0
// left by a failed link is ignored by glDeleteProgram.
void DeleteShaderPrograms() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    glDeleteProgram(static_cast<GLuint>(shaders.programs[type].shaderProgram));
  }
}

const ShaderInfo& GetShaderInfo(ShaderType shaderType) {
  return shaders.programs[shaderType];
}
