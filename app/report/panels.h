#pragma once

// The small panels the report's charts are drawn in, one per load and run.

#include <string>

// The panels of the small multiples, in pixels.
constexpr double PANEL_WIDTH = 360;
constexpr double PANEL_HEIGHT = 130;
constexpr double PANEL_LEFT = 60;
constexpr double PANEL_RIGHT = 8;
constexpr double PANEL_TOP = 8;
constexpr double PANEL_BOTTOM = 20;

double PlotWidth();
double PlotHeight();

// The plot's frame, with the label at the top of its scale and those at the
// left and right ends of its time axis.
std::string PanelFrame(const std::string& topLabel, const std::string& leftLabel, const std::string& rightLabel);
