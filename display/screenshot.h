#pragma once

// Writes what the display shows into "screenshot.ppm" in the working
// directory: a raw PPM at the display's size. When there is nothing to read
// or the file cannot be written, the previous file stays and one line on
// standard output says why. On a display that cannot be read back once a
// frame is presented (a window), the screenshot is of the frame on which it
// is asked for: it is taken when that frame is finished, before its swap.
void SaveScreenshot();

// Takes the screenshot asked for during this frame, if any; called between
// finishing the frame and presenting it.
void SaveDueScreenshot();
