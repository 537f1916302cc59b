/*
 * One compile-time table ties each key's bytes to its effect, its usage words and its overlay row,
 * and the functions at the end answer from that table. A pressed key is looked up by
 * FindKeyCommand and carried out by ApplyKey; the effects change the shared render state rs or
 * call on to the display, texture and screenshot code. The Show functions go the other way,
 * turning a RenderState into overlay text. Static assertions check the table's rows and bytes, so
 * an entry that breaks its rules does not compile.
 */
#include "app/loop/keys.h"

#include "app/loop/displayActions.h"
#include "app/loop/renderState.h"
#include "display/screenshot.h"

#include <charconv>

namespace {

// ---------------------------------------------------------------------------
// What the keys do

void Flip(bool* pSwitch) {
  *pSwitch = *pSwitch ^ 1;
}

// The member is a template argument, so each switch becomes a plain function of its own that fits
// the table's effect pointer.
template <bool RenderState::*pSwitch>
void Switch(int32_t) {
  Flip(&(rs.*pSwitch));
}

// Reads its key, because one entry holds both directions: '-' takes one away and stops at 0, while
// '+' and '=' both add one.
void ChangeObjectCount(int32_t key) {
  if (key != '-') {
    rs.numObjects += 1;
  } else if (rs.numObjects > 0) {
    rs.numObjects -= 1;
  }
}

void NextModel(int32_t) {
  // The remainder keeps the index below NUM_MODEL_TYPES; ShowModel indexes models with it
  // unchecked.
  rs.modelType = static_cast<uint8_t>((rs.modelType + 1) % NUM_MODEL_TYPES);
  // Every texture keeps the filters it had when last current; the model
  // that becomes current must show the switches the overlay shows.
  ApplyTextureFilter();
}

void NextShader(int32_t) {
  rs.shaderType = static_cast<uint8_t>((rs.shaderType + 1) % NUM_SHADER_TYPES);
}

void NextFramebufferSize(int32_t) {
  SetNextFramebufferResolution();
}

// Turned on only where the GL offers it; turned off always.
void SwitchMultisampling(int32_t) {
  // Only turning on is refused, and a refused press leaves both the setting and the framebuffer as
  // they were.
  if (!rs.multisampling && !MultisamplingOffered()) {
    SayMultisamplingNotOffered();
    return;
  }
  Flip(&rs.multisampling);
  ResetFramebuffer();
}

template <bool RenderState::*pSwitch>
void SwitchTextureFilter(int32_t) {
  // The flip comes first, so that the filter applied is the new one.
  Flip(&(rs.*pSwitch));
  ApplyTextureFilter();
}

void MoveCameraCloser(int32_t) {
  rs.cameraDistance -= 5;
  // Steps down by 5 and wraps before reaching 0: 10 goes to 5, then 5 would give 0 and becomes 60.
  if (rs.cameraDistance < 5) {
    rs.cameraDistance = 60;
  }
}

void SwingCamera(int32_t) {
  rs.cameraYaw += 30;
  // Wraps from one side to the other: 60 goes to 90, then 90 would give 120 and becomes -90.
  if (rs.cameraYaw > 90) {
    rs.cameraYaw = -90;
  }
}

void TakeScreenshot(int32_t) {
  SaveScreenshot();
}

// ---------------------------------------------------------------------------
// How the overlay shows the settings

char* WriteWhole(int value, char* pText, char* pEnd) {
  // to_chars writes no terminator, so it is given one byte less than the buffer has. If the number
  // does not fit, it returns that shortened end, and the terminator still lands inside.
  char* pAfter = std::to_chars(pText, pEnd - 1, value).ptr;
  *pAfter = '\0';
  // The address of the terminator, so that a caller can write on over it.
  return pAfter;
}

const char* ShowObjectCount(const RenderState& settings, char* pText) {
  WriteWhole(static_cast<int>(settings.numObjects), pText, pText + OVERLAY_VALUE_BYTES);
  return pText;
}

const char* ShowModel(const RenderState& settings, char*) {
  return models[settings.modelType].pOverlayLabel;
}

// Builds the text in one buffer: the separator overwrites the first number's terminator and the
// height brings its own. The buffer has to hold all of it; "1920 X 1080" takes 12 bytes with the
// terminator.
const char* ShowFramebuffer(const RenderState& settings, char* pText) {
  char* pEnd = pText + OVERLAY_VALUE_BYTES;
  char* pAfter = WriteWhole(static_cast<int>(settings.fbWidth), pText, pEnd);
  *pAfter++ = ' ';
  *pAfter++ = 'X';
  *pAfter++ = ' ';
  WriteWhole(static_cast<int>(settings.fbHeight), pAfter, pEnd);
  return pText;
}

const char* ShowShader(const RenderState& settings, char*) {
  return GetShaderNameByType(static_cast<ShaderType>(settings.shaderType));
}

// Returns a constant string and leaves the buffer alone, so callers must use the returned pointer,
// not the buffer they passed.
template <bool RenderState::*pSwitch>
const char* ShowOnOff(const RenderState& settings, char*) {
  return settings.*pSwitch ? "ON" : "OFF";
}

const char* ShowTextureFilter(const RenderState& settings, char*) {
  return settings.linearFiltering ? "LINEAR" : "NEAREST";
}

template <int32_t RenderState::*pValue>
const char* ShowWhole(const RenderState& settings, char* pText) {
  WriteWhole(settings.*pValue, pText, pText + OVERLAY_VALUE_BYTES);
  return pText;
}

const char* ShowCameraLook(const RenderState& settings, char*) {
  return settings.cameraLookAway ? "AWAY" : "TOWARDS";
}

// ---------------------------------------------------------------------------
// The table, in the usage text's order. Each key: its bytes, name, usage
// words, effect, whether it rebuilds the display, why a load may not press
// it; then its overlay row: place among the keys' rows, label, setting.

constexpr bool REBUILDS_DISPLAY = true;
constexpr bool KEEPS_DISPLAY = false;
constexpr const char* IN_LOADS = nullptr;  // a load list may press it
constexpr const char* ENDS_A_RUN = "ends a run";
// Rows count from 1, which leaves 0 free to mean none.
constexpr uint8_t NO_ROW = 0;
// A null effect is what ApplyKey and EndsTheFrameLoop recognise a quitting key by.
constexpr void (*ENDS_THE_FRAME_LOOP)(int32_t) = nullptr;

// The order of bytes within an entry matters: SteppingKeyByte gives the first one, so '+' has to
// stand before '-' for stepping to add objects.
constexpr KeyCommand keyCommands[] = {
    {"+=-", "+/-", "object count", ChangeObjectCount, KEEPS_DISPLAY, IN_LOADS,
     1, "OBJECT COUNT", ShowObjectCount},
    {"x", "X", "model", NextModel, KEEPS_DISPLAY, IN_LOADS,
     2, "OBJECT COMPLEXITY", ShowModel},
    {"h", "H", "shader", NextShader, KEEPS_DISPLAY, IN_LOADS,
     5, "SHADER", ShowShader},
    {"f", "F", "framebuffer size", NextFramebufferSize, REBUILDS_DISPLAY, IN_LOADS,
     3, "FRAMEBUFFER", ShowFramebuffer},
    {"p", "P", "multisampling", SwitchMultisampling, REBUILDS_DISPLAY, IN_LOADS,
     4, "MULTISAMPLING", ShowOnOff<&RenderState::multisampling>},
    {"i", "I", "texture filter", SwitchTextureFilter<&RenderState::linearFiltering>, KEEPS_DISPLAY, IN_LOADS,
     6, "TEXTURE FILTER", ShowTextureFilter},
    {"m", "M", "mipmaps", SwitchTextureFilter<&RenderState::mipmapping>, KEEPS_DISPLAY, IN_LOADS,
     7, "MIPMAPS", ShowOnOff<&RenderState::mipmapping>},
    {"c", "C", "culling", Switch<&RenderState::backFaceCull>, KEEPS_DISPLAY, IN_LOADS,
     8, "BACKFACE CULLING", ShowOnOff<&RenderState::backFaceCull>},
    {"d", "D", "depth test", Switch<&RenderState::depthTest>, KEEPS_DISPLAY, IN_LOADS,
     9, "DEPTH TEST", ShowOnOff<&RenderState::depthTest>},
    {"w", "W", "wireframe", Switch<&RenderState::renderLines>, KEEPS_DISPLAY, IN_LOADS,
     10, "WIREFRAME", ShowOnOff<&RenderState::renderLines>},
    {"z", "Z", "camera distance", MoveCameraCloser, KEEPS_DISPLAY, IN_LOADS,
     11, "CAMERA DISTANCE", ShowWhole<&RenderState::cameraDistance>},
    {"y", "Y", "camera yaw", SwingCamera, KEEPS_DISPLAY, IN_LOADS,
     12, "CAMERA YAW", ShowWhole<&RenderState::cameraYaw>},
    {"l", "L", "camera look", Switch<&RenderState::cameraLookAway>, KEEPS_DISPLAY, IN_LOADS,
     13, "CAMERA LOOK", ShowCameraLook},
    {"s", "S", "stats", Switch<&RenderState::showStats>, KEEPS_DISPLAY, IN_LOADS,
     14, "STATS DISPLAY", ShowOnOff<&RenderState::showStats>},
    {"r", "R", "screenshot (screenshot.ppm)", TakeScreenshot, KEEPS_DISPLAY, "saves a screenshot",
     NO_ROW, nullptr, nullptr},
    // Also the first byte of every cursor and function key.
    {"\x1b", "ESC", "quit", ENDS_THE_FRAME_LOOP, KEEPS_DISPLAY, ENDS_A_RUN,
     15, "EXIT", nullptr},
    {"\x04", "Ctrl-D", "quit", ENDS_THE_FRAME_LOOP, KEEPS_DISPLAY, ENDS_A_RUN,
     NO_ROW, nullptr, nullptr},
};

constexpr size_t NUM_KEY_COMMANDS = sizeof(keyCommands) / sizeof(keyCommands[0]);
constexpr uint8_t FIRST_KEY_ROW = 1;

// Sized for the case that every key has a row; entries from count on stay null.
struct RowOrder {
  const KeyCommand* pKeys[NUM_KEY_COMMANDS];
  size_t count;
};

// Looks through the whole table for each row in turn and stops at the first row no key has. Here
// rows 1 to 15 are found and 16 ends the search, so two of the 17 entries are left out.
constexpr RowOrder KeysByRow() {
  RowOrder order = {};
  for (uint8_t row = FIRST_KEY_ROW;; ++row) {
    const KeyCommand* pKey = nullptr;
    for (const KeyCommand& key : keyCommands) {
      pKey = key.overlayRow == row ? &key : pKey;
    }
    if (pKey == nullptr) {
      return order;
    }
    order.pKeys[order.count++] = pKey;
  }
}

constexpr RowOrder keysByRow = KeysByRow();

// Every row is some key's, and no two keys share one.
constexpr bool RowsRunOnOnce() {
  size_t withRow = 0;
  for (const KeyCommand& key : keyCommands) {
    withRow += key.overlayRow != 0 ? 1 : 0;
    for (const KeyCommand& other : keyCommands) {
      if (&other != &key && key.overlayRow != 0 && other.overlayRow == key.overlayRow) {
        return false;
      }
    }
  }
  // A gap ends KeysByRow early, so the counts differ: rows 1, 2 and 4 would give 3 keys with a row
  // but a count of 2.
  return withRow == keysByRow.count;
}
static_assert(RowsRunOnOnce(), "the keys' overlay rows must run from 1 without a gap or a row given twice");

// Letters are looked up folded to lower case; a byte in two entries would
// press only the first.
constexpr bool EachByteOnceInLowerCase() {
  for (size_t key = 0; key < NUM_KEY_COMMANDS; ++key) {
    for (size_t byte = 0; keyCommands[key].pBytes[byte] != '\0'; ++byte) {
      const char value = keyCommands[key].pBytes[byte];
      if (value >= 'A' && value <= 'Z') {
        return false;
      }
      for (size_t other = 0; other < NUM_KEY_COMMANDS; ++other) {
        for (size_t otherByte = 0; keyCommands[other].pBytes[otherByte] != '\0'; ++otherByte) {
          // A byte is not compared with its own place, but the same byte twice within one entry is
          // still refused.
          const bool itself = other == key && otherByte == byte;
          if (!itself && keyCommands[other].pBytes[otherByte] == value) {
            return false;
          }
        }
      }
    }
  }
  return true;
}
static_assert(EachByteOnceInLowerCase(), "a key's bytes must be its own, letters in lower case");

// What each stepping key does, in SteppingKey's order.
constexpr void (*steppingKeyEffects[NUM_STEPPING_KEYS])(int32_t) = {
    ChangeObjectCount, NextModel, NextShader, NextFramebufferSize, SwitchMultisampling,
};

// Gives '\0' when no entry has the effect; that cannot be mistaken for a key, since it ends each
// entry's bytes.
constexpr char FirstByteDoing(void (*pEffect)(int32_t)) {
  for (const KeyCommand& key : keyCommands) {
    if (key.pApply == pEffect) {
      return key.pBytes[0];
    }
  }
  return '\0';
}

constexpr bool EverySteppingKeyInTheTable() {
  for (void (*pEffect)(int32_t) : steppingKeyEffects) {
    // Null is tested apart: an effect left out of the array would be null, and FirstByteDoing
    // would then find the Escape entry.
    if (pEffect == nullptr || FirstByteDoing(pEffect) == '\0') {
      return false;
    }
  }
  return true;
}
static_assert(EverySteppingKeyInTheTable(), "every stepping key's effect must be some key's in the table");

// Letters work in either case, so the table names each once.
int32_t FoldCase(int32_t key) {
  // 'X' is 88 and becomes 120, 'x'; values outside 'A' to 'Z' pass unchanged.
  return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
}

}  // namespace

TableView<KeyCommand> KeyCommands() {
  return {.pFirst = keyCommands, .count = NUM_KEY_COMMANDS};
}

TableView<const KeyCommand*> KeysInOverlayOrder() {
  return {.pFirst = keysByRow.pKeys, .count = keysByRow.count};
}

// The key must be below NUM_STEPPING_KEYS; the assertion above ensures that a byte is found for
// it.
char SteppingKeyByte(SteppingKey key) {
  return FirstByteDoing(steppingKeyEffects[key]);
}

const KeyCommand* FindKeyCommand(int32_t key) {
  const int32_t folded = FoldCase(key);
  for (const KeyCommand& command : keyCommands) {
    for (const char* pByte = command.pBytes; *pByte != '\0'; ++pByte) {
      // The key is compared as an unsigned byte value, so a table byte above 127 would not turn
      // negative where char is signed.
      if (static_cast<unsigned char>(*pByte) == folded) {
        return &command;
      }
    }
  }
  return nullptr;
}

// Returns whether the frame loop goes on: an unknown key is ignored and gives true, a quitting key
// gives false.
bool ApplyKey(int32_t key) {
  const KeyCommand* pCommand = FindKeyCommand(key);
  if (pCommand == nullptr) {
    return true;
  }
  if (pCommand->pApply == nullptr) {
    return false;
  }
  // The effect gets the key as pressed, not folded.
  pCommand->pApply(key);
  return true;
}

const char* MachineOverlayValue(const KeyCommand& key) {
  return key.pApply == SwitchMultisampling && !MultisamplingOffered() ? "NOT OFFERED" : nullptr;
}

// Plays the keys on a default RenderState without touching rs: each press of the multisampling
// key, in either case, turns the result over, so two presses cancel out. Whether the GL offers
// multisampling is not asked here.
bool KeysTurnMultisamplingOn(const std::string& keys) {
  bool on = RenderState{}.multisampling;
  for (char key : keys) {
    const KeyCommand* pCommand = FindKeyCommand(key);
    on = on != (pCommand != nullptr && pCommand->pApply == SwitchMultisampling);
  }
  return on;
}

bool EndsTheFrameLoop(int32_t key) {
  const KeyCommand* pCommand = FindKeyCommand(key);
  // The null test keeps an unknown key apart from a quitting one. Nothing is applied, so this can
  // be asked before the key is pressed.
  return pCommand != nullptr && pCommand->pApply == ENDS_THE_FRAME_LOOP;
}
