#pragma once

// The page of the frames that were not drawn right: for each, what was drawn,
// its reference and where they differ, side by side.

#include "app/figures/pictureDifference.h"

#include <cstddef>
#include <string>
#include <vector>

struct FailedFramePage {
  std::string load;
  size_t frame;  // from 1
  std::string reference;
  PictureDifference difference;
  double minPsnrDb;  // the reference's threshold
  // File names beside the page.
  std::string drawnPicture;
  std::string referencePicture;
  std::string differencePicture;
};

std::string FailedFramesHtml(const std::vector<FailedFramePage>& frames, const std::string& thresholds);
