#pragma once

#include <GLES2/gl2.h>

enum ShaderType {
  FIRST_SHADER_TYPE = 0,
  PHONG = 0,
  GOURAUD,
  UNTEXTURED_PHONG,
  UNTEXTURED_GOURAUD,
  FLAT,
  NUM_SHADER_TYPES
};

// One linked program and the locations the scene feeds; -1 where the program
// lacks the name, all -1 when shaderProgram is 0.
struct ShaderInfo {
  GLint shaderProgram;
  GLint vertLoc;
  GLint mvLoc;
  GLint mvpLoc;
  GLint lightLoc;
  GLint normalLoc;
  GLint texcoordLoc;
  GLint texSamplerLoc;
};

const char* GetShaderNameByType(ShaderType shaderType);
// "per-pixel", "flat": as the names --analyse gives loads call it.
const char* GetShaderShortName(ShaderType shaderType);

const char* GetFileText(const char* filename);
bool CompileShader(GLuint shader, const char* shaderSource);
GLint LoadShader(const char* vertexShaderFilename, const char* fragmentShaderFilename);
bool LoadShaderByType(ShaderType shaderType, ShaderInfo* shaderInfo);

// The five programs, one per type, and the counting program, in the current
// GL context: built and deleted with the model set.
void InitShaderProgram();
void DeleteShaderPrograms();
const ShaderInfo& GetShaderInfo(ShaderType shaderType);
// The program of the pass that counts the fragments a scene shades
// (RenderCountingFragments in scene/renderer.h): the position alone, and one
// in the red channel for each fragment.
const ShaderInfo& GetCountingShaderInfo();
