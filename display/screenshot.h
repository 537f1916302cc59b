#pragma once

// Writes what the display shows into "screenshot.ppm" in the working
// directory: a raw PPM at the display's size. When the file cannot be
// written, the previous one stays and one line on standard output says why.
void SaveScreenshot();
