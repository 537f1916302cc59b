/*
 * Turns the draw counters into figures and lays the overlay out as rows of text. A pass takes its
 * figures first, which also zeroes the counters, and then queues the rows with them. One row
 * cursor is handed through the helpers, so rows stack downwards in the order they are queued. The
 * settings shown are read from the global rs at the time of the call.
 */
#include "app/overlayRows.h"

#include "app/renderState.h"
#include "display/host.h"
#include "scene/font.h"
#include "scene/renderStats.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Indexed by rs.modelType without a check: the order must follow the model types, and the value
// must stay below NUM_MODEL_TYPES.
const char* const modelLabels[NUM_MODEL_TYPES] = {"12 TRIS", "496 TRIS", "5682 TRIS", "18940 TRIS", "55593 TRIS"};

constexpr int ROW_HEIGHT = 20;

// Where the overlay's rows go, and whether they are printed as well.
struct OverlayRows {
  // Index of the next free row, not a position: row 3 is drawn at y = 60.
  uint32_t textRow;
  bool print;
};

// Truncates toward zero; past the top gives the largest value, NaN gives 0.
uint32_t ToUint32Saturated(float value) {
  // Negated because NaN fails every comparison, so it lands here together with the negative
  // values.
  if (!(value >= 0.0f)) {
    return 0;
  }
  // This is 2^32, which a float holds exactly; from there on the cast would be undefined. Infinity
  // is caught here too.
  if (value >= 4294967296.0f) {
    return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

const char* OnOff(bool value) {
  return value ? "ON" : "OFF";
}

void QueueRow(const char* pText, OverlayRows* pRows) {
  AddText(pText, 0, static_cast<int>(pRows->textRow * ROW_HEIGHT));
  pRows->textRow += 1;
  if (pRows->print) {
    puts(pText);
  }
}

// The attribute lets the compiler check the arguments against the format. Text beyond 99
// characters is cut off.
__attribute__((format(printf, 2, 3))) void QueueFormattedRow(OverlayRows* pRows, const char* pFormat, ...) {
  char text[100];
  va_list arguments;
  va_start(arguments, pFormat);
  vsnprintf(text, sizeof(text), pFormat, arguments);
  va_end(arguments);
  QueueRow(text, pRows);
}

void QueueDetailRows(const FrameFigures& figures, OverlayRows* pRows) {
  QueueFormattedRow(pRows, "%d VERTS/FRAME", static_cast<int>(figures.verts));
  QueueFormattedRow(pRows, "+/-: OBJECT COUNT [%d]", static_cast<int>(rs.numObjects));
  QueueFormattedRow(pRows, "X: OBJECT COMPLEXITY [%s]", modelLabels[rs.modelType]);
  QueueFormattedRow(pRows, "F: FRAMEBUFFER [%d X %d]", static_cast<int>(rs.fbWidth), static_cast<int>(rs.fbHeight));
  QueueFormattedRow(pRows, "P: MULTISAMPLING [%s]", OnOff(rs.multisampling));
  QueueFormattedRow(pRows, "H: SHADER [%s]", GetShaderNameByType(static_cast<ShaderType>(rs.shaderType)));
  QueueFormattedRow(pRows, "I: TEXTURE FILTER [%s]", rs.linearFiltering ? "LINEAR" : "NEAREST");
  QueueFormattedRow(pRows, "M: MIPMAPS [%s]", OnOff(rs.mipmapping));
  QueueFormattedRow(pRows, "C: BACKFACE CULLING [%s]", OnOff(rs.backFaceCull));
  QueueFormattedRow(pRows, "D: DEPTH TEST [%s]", OnOff(rs.depthTest));
  QueueFormattedRow(pRows, "W: WIREFRAME [%s]", OnOff(rs.renderLines));
  QueueFormattedRow(pRows, "Z: CAMERA DISTANCE [%d]", static_cast<int>(rs.cameraDistance));
  QueueFormattedRow(pRows, "Y: CAMERA YAW [%d]", static_cast<int>(rs.cameraYaw));
  QueueFormattedRow(pRows, "L: CAMERA LOOK [%s]", rs.cameraLookAway ? "AWAY" : "TOWARDS");
  // The text can be fixed, since these rows are queued only while showStats is set.
  QueueRow("S: STATS DISPLAY [ON]", pRows);
  QueueRow("ESC: EXIT", pRows);
}

}  // namespace

FrameFigures TakeFrameFigures(uint32_t frameTimeMicrosecs) {
  FrameFigures figures;
  // A frame of 20000 microseconds gives 50 fps, so 3000 triangles become 150000 per second.
  figures.fps = 1000000.0f / static_cast<float>(frameTimeMicrosecs);
  figures.tris = GetTriangleCount();
  figures.verts = GetVertexCount();
  figures.trisPerSec = ToUint32Saturated(static_cast<float>(figures.tris) * figures.fps);
  // Must follow both reads, or this pass's counts would be lost; the next figures then start from
  // zero.
  ResetRenderStats();
  return figures;
}

void QueueOverlay(const FrameFigures& figures, bool printOverlay, bool mirrorStatus) {
  OverlayRows rows = {0, printOverlay};
  char firstRow[100];
  snprintf(firstRow, sizeof(firstRow), "%3.0f FPS %.1fM TRIS/SEC %.1fK TRIS/FRAME", static_cast<double>(figures.fps),
           static_cast<double>(static_cast<float>(figures.trisPerSec) / 1000000.0f),
           static_cast<double>(static_cast<float>(figures.tris) / 1000.0f));
  if (mirrorStatus) {
    MirrorStatusLine(firstRow);
  }
  QueueRow(firstRow, &rows);
  if (rs.showStats) {
    QueueDetailRows(figures, &rows);
  }
}
