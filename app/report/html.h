#pragma once

// The pieces every page of the report is made of: HTML and SVG text, the
// runs' colours and the page around a body. Pages are self-contained: inline
// SVG charts, no scripts, nothing fetched.

#include <cstddef>
#include <string>
#include <vector>

// Text as HTML shows it: &, <, >, " and ' escaped.
std::string Escape(const std::string& text);

// A coordinate or size in an SVG attribute.
std::string Px(double value);

std::string SvgText(double x, double y, const std::string& anchor, const std::string& text,
                    const std::string& extra = "");
std::string SvgLine(double x1, double y1, double x2, double y2, const std::string& style);
std::string SvgOpen(double width, double height, const std::string& label);

std::string TableRow(const std::vector<std::string>& cells, const char* pTag = "td");

// The colour of the nth run in every chart.
const char* RunColour(size_t run);

// Each run's colour and label, where there are several runs.
std::string Legend(const std::vector<std::string>& labels);

// The whole page: its title as heading, its style, the body.
std::string Page(const std::string& title, const std::string& body);
