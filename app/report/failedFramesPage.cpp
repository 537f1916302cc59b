/*
 * Builds the page that sets each wrongly drawn frame beside its reference and a map of their
 * differences. The figures are printed as given and the pictures are linked by name, so they must
 * lie in the page's own folder. Text goes through Escape, whereas file names go through
 * FileAddress, because a link has rules of its own.
 */
#include "app/report/failedFramesPage.h"

#include "app/figures/numberText.h"
#include "app/report/html.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace {

// A file name as a link's relative address: a name with a space, # or %
// still names its file.
std::string FileAddress(const std::string& name) {
  std::string address;
  // Unsigned, so that bytes above 127 are valid for isalnum and print as two hex digits. A
  // negative char would be widened and print as eight.
  for (unsigned char c : name) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '+' || c == '~') {
      address += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the closing zero. "a b#1.png" becomes
      // "a%20b%231.png"; a slash is escaped too, so the result names a file and not a path.
      char escaped[4];
      snprintf(escaped, sizeof(escaped), "%%%02X", c);
      address += escaped;
    }
  }
  return address;
}

}  // namespace

std::string FailedFramesHtml(const std::vector<FailedFramePage>& frames, const std::string& thresholds) {
  std::string body = "<p>These frames did not match their reference pictures (" + Escape(thresholds) +
                     "). Each row: what this GL drew, the reference (drawn by Mesa's softpipe, or llvmpipe where "
                     "multisampled) and a map of where they differ: red where a pixel the models cover differs "
                     "beyond the tolerance, yellow where another pixel does, brighter the more it differs. Send "
                     "these pictures with the run's results to the driver's developers, or to gridmark's when the "
                     "reference looks wrong.</p>\n";
  for (const FailedFramePage& frame : frames) {
    const PictureDifference& difference = frame.difference;
    body += "<h2>" + Escape(frame.load) + ", frame " + std::to_string(frame.frame) + "</h2>\n<p>Reference " +
            Escape(frame.reference) + ": over the models PSNR " + FormatNumber("%.1f", difference.psnrDb) +
            " dB (threshold " + FormatNumber("%.1f", frame.minPsnrDb) + " dB), " +
            FormatNumber("%.2f", difference.pixelsOffPercent) + " % of their pixels off; " +
            FormatNumber("%.2f", difference.outsidePixelsOffPercent) +
            " % of the other pixels off.</p>\n<div class=\"scroll\">";
    // The pairs hold pointers, so no file name is copied. Their order is the order on the page,
    // and each caption also serves as the picture's alt text.
    for (const auto& [pCaption, pPicture] : {std::pair{"drawn", &frame.drawnPicture},
                                             std::pair{"reference", &frame.referencePicture},
                                             std::pair{"difference", &frame.differencePicture}}) {
      body += "<figure style=\"display:inline-block;margin:0 8px 8px 0\"><img src=\"" + FileAddress(*pPicture) +
              "\" alt=\"" + pCaption + "\"><figcaption>" + pCaption + "</figcaption></figure>";
    }
    body += "</div>\n";
  }
  return Page("gridmark: frames not drawn right", body);
}
