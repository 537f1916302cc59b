#pragma once

// Writes what the display shows into "screenshot.ppm" in the working
// directory: a raw PPM at the display's size. When there is nothing to read
// or the file cannot be written, the previous file stays and one line on
// standard output says why.
void SaveScreenshot();
