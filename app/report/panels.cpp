/*
 * Works out a small panel's plotting area from its margins and draws the frame and axis labels
 * that the curves go into.
 */
#include "app/report/panels.h"

#include "app/report/html.h"

// 360 - 60 - 8 = 292 pixels.
double PlotWidth() {
  return PANEL_WIDTH - PANEL_LEFT - PANEL_RIGHT;
}

// 130 - 8 - 20 = 102 pixels.
double PlotHeight() {
  return PANEL_HEIGHT - PANEL_TOP - PANEL_BOTTOM;
}

// Goes inside an SVG the caller has opened. The bottom label is fixed at 0, so values must be
// scaled from zero. The plot ends at y = 110 and the time labels sit at 124, within the lower
// margin.
std::string PanelFrame(const std::string& topLabel, const std::string& leftLabel, const std::string& rightLabel) {
  const double bottom = PANEL_TOP + PlotHeight();
  return "<rect x=\"" + Px(PANEL_LEFT) + "\" y=\"" + Px(PANEL_TOP) + "\" width=\"" + Px(PlotWidth()) +
         "\" height=\"" + Px(PlotHeight()) + "\" class=\"plot\"/>" +
         SvgText(PANEL_LEFT - 4, PANEL_TOP + 10, "end", topLabel, " class=\"axis\"") +
         SvgText(PANEL_LEFT - 4, bottom, "end", "0", " class=\"axis\"") +
         SvgText(PANEL_LEFT, bottom + 14, "start", leftLabel, " class=\"axis\"") +
         SvgText(PANEL_LEFT + PlotWidth(), bottom + 14, "end", rightLabel, " class=\"axis\"");
}
