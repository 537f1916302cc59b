/*
 * Builds the report's HTML and SVG as plain strings, which callers join in page order. Plain text
 * such as cell contents, labels and titles goes through Escape here, while tag names, anchors,
 * style arguments and the page body are inserted unchanged and must already be valid markup. The
 * functions keep no state: they share just the colour list and the style sheet, whose class names
 * the other report sources use in the markup they write. An SVG opened here is closed by its
 * caller.
 */
#include "app/report/html.h"

#include "formats/utf8.h"

#include <cstdio>

namespace {

// Indexed by a run's position, so the order decides which run gets which colour.
const char* const runColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                  "#9467bd", "#8c564b", "#e377c2", "#17becf"};

// The class names are a contract with the markup written elsewhere: "plot", "grid" and "axis"
// style the charts, "figures", "scroll" and "warning" the tables and notes. Rename one here and
// its users lose their style without an error.
const char* const pageStyle =
    "body{font-family:sans-serif;margin:24px;color:#222;background:#fff}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:28px}h3{font-size:15px}"
    "table{border-collapse:collapse;font-size:13px}"
    "td,th{border:1px solid #ccc;padding:3px 6px;text-align:right;white-space:nowrap}"
    "table.system td,table.system th,table.figures td:first-child,table.figures th:first-child"
    "{text-align:left}"
    ".scroll{overflow-x:auto}"
    "svg text{font-size:12px;fill:#222}svg text.axis{font-size:10px;fill:#555}svg text.missing{fill:#999}"
    ".grid{stroke:#e4e4e4}.grid.major{stroke:#bbb}.stripe{fill:#f6f6f6}.plot{fill:#fafafa;stroke:#ccc}"
    ".boundary{stroke:#999;stroke-dasharray:3,3}.shown{stroke:#222;stroke-width:1.5;stroke-dasharray:4,2}"
    ".row{display:flex;align-items:center;gap:10px;margin:4px 0}.name{width:170px;font-weight:bold;font-size:13px}"
    "figure{margin:0}figcaption{font-size:11px;color:#555;text-align:center}"
    ".wrap{display:flex;flex-wrap:wrap;gap:12px}figcaption.title{font-size:13px;font-weight:bold;color:#222}"
    ".absent{width:360px;height:130px;line-height:130px;text-align:center;color:#999;background:#fafafa}"
    ".legend span{margin-right:18px}.legend i{display:inline-block;width:12px;height:12px;margin-right:5px}"
    ".warning{color:#a40000}";

// The tag name is inserted as given, without angle brackets. The text is escaped, so a cell can't
// carry markup of its own.
std::string Cell(const std::string& text, const char* pTag) {
  return std::string("<") + pTag + ">" + Escape(text) + "</" + pTag + ">";
}

}  // namespace

// Works byte by byte. Apply it once to a piece of text: a second pass would escape the ampersands
// that the first one wrote.
std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // The page's own attributes are double-quoted; the apostrophe is escaped
    // all the same, so that text pasted into a single-quoted one stays text.
    const char* pEntity = c == '\'' ? "&#39;" : MarkupEntity(c);
    // Null from MarkupEntity means the character needs no entity and is copied as it is.
    escaped += pEntity != nullptr ? std::string(pEntity) : std::string(1, c);
  }
  return escaped;
}

// One decimal is kept, so 12.34 becomes "12.3"; snprintf cuts text that would not fit the buffer.
std::string Px(double value) {
  char text[32];
  snprintf(text, sizeof(text), "%.1f", value);
  return text;
}

// The extra attributes follow the anchor's closing quote directly, so they must begin with a
// space, as in " class=...".
std::string SvgText(double x, double y, const std::string& anchor, const std::string& text,
                    const std::string& extra) {
  return "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
         Escape(text) + "</text>";
}

// Here the style is one or more complete attributes without a leading space, since the space is
// added before it.
std::string SvgLine(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) + "\" " + style +
         "/>";
}

// The viewBox repeats the width and height, so one unit of the drawing's coordinates is one pixel
// at the SVG's own size. The caller appends the closing svg tag.
std::string SvgOpen(double width, double height, const std::string& label) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(width) + "\" height=\"" + Px(height) +
         "\" viewBox=\"0 0 " + Px(width) + " " + Px(height) + "\" role=\"img\" aria-label=\"" + Escape(label) + "\">";
}

std::string TableRow(const std::vector<std::string>& cells, const char* pTag) {
  std::string html = "<tr>";
  for (const std::string& cell : cells) {
    html += Cell(cell, pTag);
  }
  return html + "</tr>\n";
}

// With fewer than two labels there is nothing to tell apart and the legend is empty. A label's
// index picks its colour, so labels must be in the same order as the charts' runs.
std::string Legend(const std::vector<std::string>& labels) {
  if (labels.size() < 2) {
    return "";
  }
  std::string html = "<p class=\"legend\">";
  for (size_t run = 0; run < labels.size(); ++run) {
    html += std::string("<span><i style=\"background:") + RunColour(run) + "\"></i>" + Escape(labels[run]) +
            "</span>";
  }
  return html + "</p>\n";
}

// The title is escaped in both places it appears; the body is markup and goes in as it is.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + Escape(title) +
         "</title><style>" + pageStyle + "</style></head><body>\n<h1>" + Escape(title) + "</h1>\n" + body +
         "</body></html>\n";
}

// Wraps round after the eighth colour: run 8 gets the colour of run 0 again.
const char* RunColour(size_t run) {
  return runColours[run % (sizeof(runColours) / sizeof(runColours[0]))];
}
