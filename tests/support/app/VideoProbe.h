#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

/// What ffprobe reads in a video file: the first video stream's codec and size, every packet's
/// presentation time in file order, the frames the decoder counted and the container's duration.
struct VideoProbe {
  std::string codec;
  int width = 0;
  int height = 0;
  std::vector<double> times;
  long frames = 0;
  std::optional<double> duration;

  /// Runs ffprobe on `file`; none when it cannot read the file (its error text in `error`).
  static std::optional<VideoProbe> of(const std::filesystem::path& file, std::string* error = nullptr);
};

}  // namespace vantrel::test
