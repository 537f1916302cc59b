/*
 * Counts the pixels of one exact colour in an image, and gets such an image by having headless
 * Chromium draw a page. ScreenshotInChromium forks a child that becomes the browser, with a
 * throwaway profile folder, polls for its end, and decodes the PNG left in the page's folder. A
 * failed browser run is reported through EXPECT_TRUE; the returned value is DecodePng's.
 */
#include "tests/chromiumScreenshot.h"

#include "tests/programRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

size_t CountPixels(const RgbImage& image, Rgb colour) {
  size_t count = 0;
  // Three bytes a pixel; i + 2 keeps the last read inside the buffer, also when it is empty.
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    const uint8_t* pPixel = &image.pixels[i];
    count += pPixel[0] == colour.red && pPixel[1] == colour.green && pPixel[2] == colour.blue ? 1 : 0;
  }
  return count;
}

bool ScreenshotInChromium(const std::string& folder, const std::string& page, RgbImage* pImage) {
  char profileTemplate[] = "/tmp/gridmark-chromiumXXXXXX";
  const std::string profile = mkdtemp(profileTemplate);
  const std::string screenshot = folder + "/screenshot.png";
  const std::vector<std::string> arguments = {"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                              "--disable-quic", "--no-first-run", "--disable-background-networking",
                                              "--disable-component-update", "--disable-sync",
                                              "--user-data-dir=" + profile, "--screenshot=" + screenshot,
                                              "--window-size=1000,1500", "file://" + folder + "/" + page};
  const pid_t pid = fork();
  if (pid == 0) {
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp("chromium", argv.data());
    _exit(127);
  }
  int status = 0;
  // Generous: a busy machine slows a browser's start a great deal.
  for (int tenth = 0; tenth < GENEROUS_TIMEOUT_SECONDS * 10 && waitpid(pid, &status, WNOHANG) == 0; ++tenth) {
    usleep(100000);
  }
  // A child the loop has already reaped gives -1 here, which leaves status as it was. Only a
  // browser still running at the time limit gives 0, and is killed and reaped.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  RemoveRunFolder(profile);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "chromium (Debian package chromium) did not run";
  const std::string png = ReadFile(screenshot);
  std::string problem;
  return DecodePng(png.data(), png.size(), pImage, &problem);
}
