#include "app/keys.h"

#include "app/displayActions.h"
#include "app/renderState.h"
#include "display/screenshot.h"

namespace {

constexpr int32_t KEY_ESC = 27;  // also the first byte of every cursor and function key
constexpr int32_t KEY_CTRL_D = 4;

void Flip(bool* pSwitch) {
  *pSwitch = *pSwitch ^ 1;
}

// Letters work in either case, so the table below names each once.
int32_t FoldCase(int32_t key) {
  // 'X' becomes 88 - 65 + 97 = 120, 'x'. Other values pass unchanged, among them -1 for no key.
  return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
}

}  // namespace

bool ApplyKey(int32_t key) {
  switch (FoldCase(key)) {
    case KEY_ESC:
    case KEY_CTRL_D:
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
      Flip(&rs.showStats);
      break;
    case 'c':
      Flip(&rs.backFaceCull);
      break;
    case 'd':
      Flip(&rs.depthTest);
      break;
    case 'w':
      Flip(&rs.renderLines);
      break;
    case 'f':
      SetNextFramebufferResolution();
      break;
    case 'i':
      Flip(&rs.linearFiltering);
      ApplyTextureFilter();
      break;
    case 'm':
      Flip(&rs.mipmapping);
      ApplyTextureFilter();
      break;
    case 'z':
      rs.cameraDistance -= 5.0f;
      if (rs.cameraDistance < 5.0f) {
        rs.cameraDistance = 60.0f;
      }
      break;
    case 'y':
      rs.cameraYaw += 30.0f;
      if (rs.cameraYaw > 90.0f) {
        rs.cameraYaw = -90.0f;
      }
      break;
    case 'h':
      rs.shaderType = static_cast<uint8_t>((rs.shaderType + 1) % NUM_SHADER_TYPES);
      break;
    case 'l':
      Flip(&rs.cameraLookAway);
      break;
    case 'x':
      rs.modelType = static_cast<uint8_t>((rs.modelType + 1) % NUM_MODEL_TYPES);
      // Every texture keeps the filters it had when last current; the model
      // that becomes current must show the switches the overlay shows.
      ApplyTextureFilter();
      break;
    case 'p':
      Flip(&rs.multisampling);
      ResetFramebuffer();
      break;
    case 'r':
      SaveScreenshot();
      break;
    default:
      break;
  }
  return true;
}
