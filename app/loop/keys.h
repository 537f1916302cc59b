#pragma once

// The keys: one table (app/loop/keys.cpp) that the key handling, the
// overlay's rows, the usage text, the load lists and the scripted runs all
// read. A new key is a line there; one that changes a setting of its own
// needs that setting in the render state (scene/renderState.h) and in the
// settings that results keep (app/records/loadSettings.h), which
// tests/keys_test.cpp holds it to.

#include "scene/renderState.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Room for the text of a setting as an overlay row shows it.
constexpr size_t OVERLAY_VALUE_BYTES = 32;

struct KeyCommand {
  const char* pBytes;  // the bytes that press it; a lower-case letter stands for both cases
  const char* pName;   // as the overlay and the usage text name it
  // What it does, after its name in the usage text; keys side by side with
  // the same words are named together ("ESC or Ctrl-D quit").
  const char* pUsage;
  void (*pApply)(int32_t key);  // null: the key ends the frame loop
  bool rebuildsDisplay;         // a scripted run warms up again after it
  const char* pNotInLoads;      // why a load list may not press it, or null
  // Its place among the keys' rows, which the overlay shows in this order
  // under its rows of figures (app/loop/overlayRows.h); 0 for none. The
  // places run from 1 without a gap.
  uint8_t overlayRow;
  const char* pOverlayLabel;
  // Its setting as the row shows it: a constant text, or one written into
  // pText (OVERLAY_VALUE_BYTES). Null for a row of the label alone.
  const char* (*pOverlayValue)(const RenderState& settings, char* pText);
};

// A stretch of a table, for range-for.
template <typename Entry>
struct TableView {
  const Entry* pFirst;
  size_t count;
  const Entry* begin() const { return pFirst; }
  const Entry* end() const { return pFirst + count; }
};

TableView<KeyCommand> KeyCommands();
// The keys with an overlay row, in the rows' order.
TableView<const KeyCommand*> KeysInOverlayOrder();

// Keys that other code presses for what they do (--analyse's variations step
// the load's settings), found in the table by their effect rather than
// written as letters.
enum SteppingKey {
  FIRST_STEPPING_KEY = 0,
  OBJECT_COUNT_KEY = 0,  // one object more
  MODEL_KEY,             // the next model
  SHADER_KEY,            // the next shader
  FRAMEBUFFER_KEY,       // the next framebuffer size
  MULTISAMPLING_KEY,     // multisampling switched
  NUM_STEPPING_KEYS
};

// The byte that presses it.
char SteppingKeyByte(SteppingKey key);

// The key a byte presses, letters in either case; null for none.
const KeyCommand* FindKeyCommand(int32_t key);

// Applies one key byte to the render state; false when the key ends the
// frame loop (ESC, Ctrl-D).
bool ApplyKey(int32_t key);

// What a key's row shows of this machine rather than of the setting (P's
// NOT OFFERED where the GL cannot multisample), or null where it shows the
// setting. Pictures that must come out the same anywhere show the setting.
const char* MachineOverlayValue(const KeyCommand& key);

// Whether a load's keys, pressed from the start settings, turn multisampling
// on, whether or not the GL offers it.
bool KeysTurnMultisamplingOn(const std::string& keys);

// Whether a key byte ends the frame loop; such a key typed during a frame
// also cuts that frame short.
bool EndsTheFrameLoop(int32_t key);
