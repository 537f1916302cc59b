#include "app/loop/overlayRows.h"

#include "app/figures/conditionsFigures.h"
#include "app/loop/conditions.h"
#include "app/loop/keys.h"
#include "display/host.h"
#include "scene/font.h"
#include "scene/renderStats.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ROW_HEIGHT = 20;
constexpr size_t ROW_BYTES = 100;

// Where the overlay's rows go, and whether they are printed as well.
struct OverlayRows {
  uint32_t textRow = 0;
  bool print = false;
};

// The conditions' row is written anew only for a new sample, once a second:
// the frames in between show it as it was.
struct ConditionsRow {
  uint64_t sample;  // of which it was written; 0 for none
  char text[ROW_BYTES];
};

ConditionsRow conditionsRow = {};

// The keys' rows show the settings, which change only with a key or a load,
// and what the machine says of a few (which changes only with the display):
// they are written anew only when either differs from what they were
// written from, and queued as they are on the frames in between.
struct KeyRows {
  RenderState settings;                     // they were written from
  std::vector<std::string> machineValues;  // in the rows' order, as MachineValue gave them; "" for none
  std::vector<std::string> texts;          // in the rows' order; none before the first
};

KeyRows keyRows = {};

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

void QueueRow(const char* pText, OverlayRows* pRows) {
  AddText(pText, 0, static_cast<int>(pRows->textRow * ROW_HEIGHT));
  pRows->textRow += 1;
  if (pRows->print) {
    puts(pText);
  }
}

__attribute__((format(printf, 2, 3))) void QueueFormattedRow(OverlayRows* pRows, const char* pFormat, ...) {
  char text[100];
  va_list arguments;
  va_start(arguments, pFormat);
  vsnprintf(text, sizeof(text), pFormat, arguments);
  va_end(arguments);
  QueueRow(text, pRows);
}

// Appends a part to the conditions' row, after a space; text beyond its room
// is cut off.
void AppendToConditionsRow(size_t* pLength, const std::string& part) {
  if (*pLength >= ROW_BYTES) {
    return;
  }
  const int written =
      snprintf(conditionsRow.text + *pLength, ROW_BYTES - *pLength, "%s%s", *pLength > 0 ? " " : "", part.c_str());
  *pLength += written > 0 ? static_cast<size_t>(written) : 0;
}

std::string InCapitals(const char* pText) {
  std::string capitals;
  for (const char* p = pText; *p != '\0'; ++p) {
    capitals += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  }
  return capitals;
}

// "CPU 1500MHZ", "TEMP -".
std::string ReadingPart(const std::string& label, const char* pNumberFormat, const char* pUnit, double value) {
  char number[32] = "-";
  if (!std::isnan(value)) {
    snprintf(number, sizeof(number), pNumberFormat, value);
  }
  return label + " " + number + (std::isnan(value) ? "" : InCapitals(pUnit));
}

// "TEMP 52.3C CPU 1500MHZ V3D 500MHZ LOAD 1.52 ALARM": the kinds' parts as
// their rows pick them (app/records/sensorKinds.h), the load average, and
// the label of each alarm raised.
void WriteConditionsRow(const LatestConditions& latest) {
  size_t length = 0;
  for (const SensorKindShown& shown : shownSensorKinds) {
    const PickedReading& reading = latest.readings[shown.kind];
    const bool named = shown.overlay.pick == FIRST_PICKED;
    if (shown.overlay.pick != NOT_PICKED && shown.role != ALARM_ROLE && (!named || reading.pName != nullptr)) {
      const std::string label = named ? InCapitals(reading.pName->c_str()) : shown.overlay.pLabel;
      AppendToConditionsRow(&length, ReadingPart(label, shown.pNumberFormat, sensorKinds[shown.kind].pUnit,
                                                 reading.value));
    }
  }
  AppendToConditionsRow(&length, ReadingPart("LOAD", "%.2f", "", latest.loadAverage));
  for (const SensorKindShown& shown : shownSensorKinds) {
    if (shown.overlay.pick != NOT_PICKED && shown.role == ALARM_ROLE &&
        AlarmRaised(latest.readings[shown.kind].value)) {
      AppendToConditionsRow(&length, shown.overlay.pLabel);
    }
  }
  conditionsRow.sample = latest.sample;
}

// The row of the latest sample, while the conditions are sampled.
void QueueConditionsRow(OverlayRows* pRows) {
  const LatestConditions* pLatest = LatestConditionsSample();
  if (pLatest == nullptr) {
    return;
  }
  if (pLatest->sample != conditionsRow.sample) {
    WriteConditionsRow(*pLatest);
  }
  QueueRow(conditionsRow.text, pRows);
}

// What a key's row shows of this machine rather than of the setting, on a
// live overlay; null where it shows the setting.
const char* MachineValue(const KeyCommand& key, bool live) {
  return live ? MachineOverlayValue(key) : nullptr;
}

// A key's row: its name, what it changes and, where it has one, the setting
// or what this machine says of it.
std::string KeyRowText(const KeyCommand& key, const RenderState& settings, const char* pMachineValue) {
  char text[ROW_BYTES];
  if (key.pOverlayValue == nullptr) {
    snprintf(text, sizeof(text), "%s: %s", key.pName, key.pOverlayLabel);
  } else {
    char value[OVERLAY_VALUE_BYTES];
    snprintf(text, sizeof(text), "%s: %s [%s]", key.pName, key.pOverlayLabel,
             pMachineValue != nullptr ? pMachineValue : key.pOverlayValue(settings, value));
  }
  return text;
}

// Whether the rows kept were written from these settings and what the
// machine says now.
bool KeptKeyRowsHold(const RenderState& settings, bool live) {
  const TableView<const KeyCommand*> keys = KeysInOverlayOrder();
  if (keyRows.texts.size() != keys.count || !(settings == keyRows.settings)) {
    return false;
  }
  for (size_t row = 0; row < keys.count; ++row) {
    const char* pMachineValue = MachineValue(*keys.pFirst[row], live);
    if (keyRows.machineValues[row] != (pMachineValue != nullptr ? pMachineValue : "")) {
      return false;
    }
  }
  return true;
}

void QueueKeyRows(const RenderState& settings, bool live, OverlayRows* pRows) {
  if (!KeptKeyRowsHold(settings, live)) {
    keyRows.settings = settings;
    keyRows.machineValues.clear();
    keyRows.texts.clear();
    for (const KeyCommand* pKey : KeysInOverlayOrder()) {
      const char* pMachineValue = MachineValue(*pKey, live);
      keyRows.machineValues.emplace_back(pMachineValue != nullptr ? pMachineValue : "");
      keyRows.texts.push_back(KeyRowText(*pKey, settings, pMachineValue));
    }
  }
  for (const std::string& text : keyRows.texts) {
    QueueRow(text.c_str(), pRows);
  }
}

// "8.2 MS", or "- MS" before the first frame has told it.
void WriteMillisecs(double microsecs, char* pText, size_t size) {
  if (std::isfinite(microsecs)) {
    snprintf(pText, size, "%.1f MS", microsecs / 1000.0);
  } else {
    snprintf(pText, size, "- MS");
  }
}

// "GPU 8.2 MS", or its busy share where the GPU tells no frame's time.
void WriteGpuTime(const TimeSplitShown& split, char* pText, size_t size) {
  char millisecs[24];
  if (split.source == GPU_TIMER_QUERY) {
    WriteMillisecs(split.gpuMicrosecs, millisecs, sizeof(millisecs));
    snprintf(pText, size, "GPU %s", millisecs);
  } else if (split.source == GPU_DRM_BUSY && std::isfinite(split.gpuBusyPercent)) {
    snprintf(pText, size, "GPU %.0f%% BUSY", split.gpuBusyPercent);
  } else if (split.source == GPU_DRM_BUSY) {
    snprintf(pText, size, "GPU -%% BUSY");
  } else {
    snprintf(pText, size, "GPU UNKNOWN");
  }
}

// The CPU time of the rendering thread and of the whole process, then the
// GPU's.
void QueueTimeRow(const TimeSplitShown& split, OverlayRows* pRows) {
  char thread[24];
  char process[24];
  char gpu[32];
  WriteMillisecs(split.threadCpuMicrosecs, thread, sizeof(thread));
  WriteMillisecs(split.processCpuMicrosecs, process, sizeof(process));
  WriteGpuTime(split, gpu, sizeof(gpu));
  QueueFormattedRow(pRows, "CPU %s PROCESS %s %s", thread, process, gpu);
}

// A live overlay says what this machine offers and what it runs in: the
// conditions, and settings its GL cannot have; a fixed one neither.
void QueueDetailRows(const RenderState& settings, const FrameFigures& figures, bool live, OverlayRows* pRows) {
  QueueFormattedRow(pRows, "%d VERTS/FRAME", static_cast<int>(figures.verts));
  QueueKeyRows(settings, live, pRows);
  // The times and conditions below the keys' rows, so that each key's row
  // keeps its fixed place (the object count on row 2) whatever rows follow.
  QueueTimeRow(figures.split, pRows);
  if (live) {
    QueueConditionsRow(pRows);
  }
}

void QueueFirstRow(const FrameFigures& figures, bool mirrorStatus, OverlayRows* pRows) {
  char firstRow[100];
  snprintf(firstRow, sizeof(firstRow), "%3.0f FPS %.1fM TRIS/SEC %.1fK TRIS/FRAME", static_cast<double>(figures.fps),
           static_cast<double>(static_cast<float>(figures.trisPerSec) / 1000000.0f),
           static_cast<double>(static_cast<float>(figures.tris) / 1000.0f));
  if (mirrorStatus) {
    MirrorStatusLine(firstRow);
  }
  QueueRow(firstRow, pRows);
}

}  // namespace

FrameFigures TakeFrameFigures(uint32_t frameTimeMicrosecs) {
  FrameFigures figures;
  figures.fps = 1000000.0f / static_cast<float>(frameTimeMicrosecs);
  figures.tris = GetTriangleCount();
  figures.verts = GetVertexCount();
  figures.trisPerSec = ToUint32Saturated(static_cast<float>(figures.tris) * figures.fps);
  figures.split = ShownTimeSplit();
  ResetRenderStats();
  return figures;
}

void QueueOverlay(const RenderState& settings, const FrameFigures& figures, bool printOverlay, bool mirrorStatus) {
  OverlayRows rows = {.print = printOverlay};
  QueueFirstRow(figures, mirrorStatus, &rows);
  if (settings.showStats) {
    QueueDetailRows(settings, figures, true, &rows);
  }
}

void QueueFixedOverlay(const RenderState& settings, uint32_t frameTimeMicrosecs) {
  FrameFigures figures = TakeFrameFigures(frameTimeMicrosecs);
  figures.split = {};  // no time known
  OverlayRows rows;
  QueueFirstRow(figures, false, &rows);
  if (settings.showStats) {
    QueueDetailRows(settings, figures, false, &rows);
  }
}
