/*
 * Runs ffprobe as a child process, waits for its JSON report and copies the fields into a probe. A
 * failed run, an unreadable report or one without a video stream gives none and, if the caller
 * passed a string, the reason.
 */
#include "support/app/VideoProbe.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace vantrel::test {
namespace {

// The report gives sizes as JSON numbers but times and counts as strings, such as "2.500000", so
// both forms are read.
double number(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  return std::stod(value.get<std::string>());
}

}  // namespace

std::optional<VideoProbe> VideoProbe::of(const std::filesystem::path& file, std::string* error) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,width,height,nb_read_frames:packet=pts_time:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("json"), QString::fromStdString(file.string())});
  // The wait also fails when ffprobe could not start or takes over 60 seconds. The exit code means
  // something only after a normal exit, so that is checked first.
  const bool ran = ffprobe.waitForFinished(60'000) && ffprobe.exitStatus() == QProcess::NormalExit;
  if (!ran || ffprobe.exitCode() != 0) {
    if (error) *error = "ffprobe failed: " + ffprobe.readAllStandardError().toStdString();
    return std::nullopt;
  }
  // The false turns off exceptions: broken JSON gives a discarded value, which must be tested
  // before any key is looked up.
  const nlohmann::json answer = nlohmann::json::parse(ffprobe.readAllStandardOutput().toStdString(), nullptr, false);
  if (answer.is_discarded() || !answer.contains("streams") || answer["streams"].empty()) {
    if (error) *error = "ffprobe found no video stream";
    return std::nullopt;
  }
  VideoProbe probe;
  const nlohmann::json& stream = answer["streams"][0];
  probe.codec = stream.value("codec_name", "");
  probe.width = stream.value("width", 0);
  probe.height = stream.value("height", 0);
  if (stream.contains("nb_read_frames")) probe.frames = static_cast<long>(number(stream["nb_read_frames"]));
  for (const nlohmann::json& packet : answer.value("packets", nlohmann::json::array())) {
    if (packet.contains("pts_time")) probe.times.push_back(number(packet["pts_time"]));
  }
  if (answer.contains("format") && answer["format"].contains("duration")) {
    probe.duration = number(answer["format"]["duration"]);
  }
  return probe;
}

}  // namespace vantrel::test
