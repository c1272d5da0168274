/*
 * Checks the dashboard's JSON and its event stream over loopback sockets against the state of the
 * model behind them. The test's thread plays the main thread: work a request hands to the executor
 * runs when the test pumps it, which `get` does while it waits and `frames` does between
 * broadcasts. Tests that need a car write `simulate=yes` first, then call `serve`, then wait for
 * `connectedLive`. Requests that carry `cookie` count as paired; the same request without it shows
 * what is withheld. State the logger changes may lag behind its answer, so tests pump until the
 * model shows it.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScopedFileSizeLimit.h"
#include "support/SlowSync.h"
#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

using Json = nlohmann::json;

// Ends in CR LF, so it fits both the `headers` argument of `get` and a request written by hand,
// where the blank line follows it.
const std::string cookie = std::string("Cookie: vantrel_dash=") + DashboardFixture::token + "\r\n";

class DashboardLive : public DashboardFixture, public testing::Test {
 protected:
  /// The JSON body of a GET, checked to be JSON.
  Json json(std::string_view target, std::string_view headers = "") {
    // `get` runs the executor while it waits; a plain exchange would leave RECORD unanswered until
    // the server gives up.
    const std::optional<std::string> reply = get(target, headers);
    EXPECT_TRUE(reply);
    return Json::parse(body(reply.value_or("")), nullptr, false);
  }

  /// Frames from a stream that the test keeps sending to, one broadcast after another.
  std::vector<Json> frames(LoopbackClient& stream, int count) {
    std::vector<Json> parsed;
    std::string received;
    // Gives up after 200 rounds of up to 0.05 s, about ten seconds, and returns what it has, so
    // callers check the size.
    for (int i = 0; i < 200 && static_cast<int>(parsed.size()) < count; ++i) {
      // Pending work and the tick come before the broadcast, so that the frame shows the state
      // they leave.
      fakes_.executor.runPending();
      model_->onTick();
      server_.broadcast(*model_);
      received += stream.readAtLeast(1, 0.05);
      // Events end in an empty line. Whatever follows the last one is an unfinished event and
      // stays in `received` for the next round.
      for (std::size_t end; (end = received.find("\n\n")) != std::string::npos; received.erase(0, end + 2)) {
        const std::string event = received.substr(0, end);
        // The head's lines end in CR LF, so it holds no "\n\n" of its own: a head not read
        // beforehand arrives joined to the first frame, and both are skipped. Callers that want
        // that frame read the head first.
        if (event.starts_with("HTTP/")) continue;
        EXPECT_TRUE(event.starts_with("data: ")) << event;
        parsed.push_back(Json::parse(event.substr(6), nullptr, false));
        EXPECT_FALSE(parsed.back().is_discarded()) << event;
      }
    }
    return parsed;
  }
};

TEST_F(DashboardLive, MetaWithoutSessionListsTheParametersAllSupportedAndHidesNothingItHas) {
  serve();
  const Json paired = json("/api/meta", cookie);
  ASSERT_TRUE(paired.is_object());
  // Pins the number of fields, so one added to or dropped from the answer fails here.
  EXPECT_EQ(paired.size(), 15u);
  EXPECT_EQ(paired["link"], "Openport 2.0 (Linux)");
  EXPECT_EQ(paired["ecu"], "-");
  EXPECT_EQ(paired["calid"], "-");
  EXPECT_EQ(paired["cvn"], "-");
  EXPECT_EQ(paired["rom_kind"], "-");
  EXPECT_EQ(paired["wideband"], "none");
  EXPECT_EQ(paired["unavailable"], Json::array());
  EXPECT_EQ(paired["init_hex"], "");
  EXPECT_EQ(paired["shift_rpm"], 7200);
  ASSERT_FALSE(paired["params"].empty());
  // Without a session no ECU has said what it supports, so nothing is marked as missing and
  // `unavailable` is empty.
  for (const Json& param : paired["params"]) EXPECT_EQ(param["supported"], true) << param;
  EXPECT_EQ(paired["derived"].size(), 5u);
  // Every other channel a frame may carry comes with its title.
  const Json& channels = paired["channels"];
  // Gives label and units as one string, such as "Engine run time|s". A channel without units ends
  // in the bar, and a key that is not listed gives "missing".
  const auto titled = [&](const std::string& key) {
    for (const Json& channel : channels) {
      if (channel["key"] == key) return channel["label"].get<std::string>() + "|" + channel["units"].get<std::string>();
    }
    return std::string("missing");
  };
  EXPECT_EQ(titled("run_s"), "Engine run time|s");
  EXPECT_EQ(titled("lambda"), "Wideband lambda|lambda");
  EXPECT_EQ(titled("da"), "Density altitude|ft");
  EXPECT_EQ(titled("gps_speed"), "GPS speed|mph");
  EXPECT_EQ(titled("gps_lat"), "GPS Latitude (deg)|");
  EXPECT_EQ(titled("oil_psi"), "Oil pressure|psi");
  for (const Json& channel : channels) EXPECT_EQ(channel["label"].get<std::string>().find("(unknown)"), std::string::npos) << channel;
}

TEST_F(DashboardLive, MetaOfALiveSessionShowsTheCarOnlyToAPairedPhone) {
  writeData("settings.txt", "simulate=yes\n");
  serve();
  ASSERT_TRUE(connectedLive());
  const Json paired = json("/api/meta", cookie);
  const Json unpaired = json("/api/meta");
  EXPECT_EQ(paired["link"], "simulated ECU");
  EXPECT_EQ(paired["wideband"], "simulated");
  EXPECT_EQ(paired["ecu"], model_->state().status.ecuID);
  // "-" is also what a withheld value looks like, so the paired answer must differ from it for the
  // checks below to prove anything.
  EXPECT_NE(paired["ecu"], "-");
  EXPECT_EQ(unpaired["ecu"], "-");
  EXPECT_EQ(unpaired["calid"], "-");
  EXPECT_EQ(unpaired["cvn"], "-");
  EXPECT_EQ(unpaired["params"], paired["params"]);
  // The position channels are named only to the paired phone, which alone is sent them.
  const auto keys = [](const Json& meta) {
    std::vector<std::string> found;
    for (const Json& channel : meta["channels"]) found.push_back(channel["key"].get<std::string>());
    return found;
  };
  for (const char* position : {"gps_lat", "gps_lon", "gps_alt", "gps_head"}) {
    // Exactly one, so a channel listed twice fails as well.
    EXPECT_EQ(std::ranges::count(keys(paired), position), 1) << position;
    EXPECT_EQ(std::ranges::count(keys(unpaired), position), 0) << position;
  }
  // An ordinary channel is still listed, so the zero counts above do not come from an empty list.
  EXPECT_EQ(std::ranges::count(keys(unpaired), "run_s"), 1);
  std::size_t addresses = 0;
  // A parameter can span several addresses: one with two of them adds 2 to the sum, so this is not
  // the number of parameters.
  for (const ParamDef& param : model_->state().engine->params()) addresses += param.addresses().size();
  EXPECT_EQ(paired["addresses"], addresses);
}

TEST_F(DashboardLive, MetaOfAModelThatIsGoneIsEmpty) {
  serve();
  // The server outlives the model here and must keep answering: an empty object for the meta data,
  // and "not recording" without an error for RECORD.
  model_.reset();
  EXPECT_EQ(body(get("/api/meta").value()), "{}");
  EXPECT_EQ(body(get("/api/record?on=1", cookie).value()), R"({"recording":false,"live":false,"file":null,"error":null})");
}

TEST_F(DashboardLive, RecordStartsAPullAndStopsItAndAnUnpairedPhoneSeesItRecording) {
  writeData("settings.txt", "simulate=yes\n");
  serve();
  ASSERT_TRUE(connectedLive());
  const Json started = json("/api/record?on=1", cookie);
  EXPECT_EQ(started["recording"], true);
  EXPECT_EQ(started["live"], true);
  EXPECT_EQ(started["error"], nullptr);
  ASSERT_TRUE(started["file"].is_string()) << started;
  const std::filesystem::path pull = started["file"].get<std::string>();
  // The file is made with the pull's first rows.
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(pull); }));
  EXPECT_EQ(pull.parent_path(), dataFolder() / "pulls");

  ASSERT_TRUE(pumpUntil([&] { return model_->recording(); }));
  // This request is refused for want of the cookie, yet the refusal carries the true recording
  // state; `notPairedBody` has false because nothing records where it is expected.
  EXPECT_EQ(json("/api/reset")["recording"], true);

  // Rows are written before the stop, so the pull is kept and named.
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.rows > 2; }));
  // A request without `on` is a stop.
  const Json stopped = json("/api/record", cookie);
  EXPECT_EQ(stopped["recording"], false);
  EXPECT_EQ(stopped["live"], true);
  EXPECT_EQ(stopped["file"], pull.string());
}

// On a slow stick every sync takes longer than the phone waits for the logger (3 s): RECORD and
// STOP still answer with what is true, as the logger never waits for the disk.
TEST_F(DashboardLive, OnASlowDiskRecordAndStopAnswerWithWhatIsTrue) {
  writeData("settings.txt", "simulate=yes\n");
  serve();
  ASSERT_TRUE(connectedLive());
  // Stays in force to the end of the test. An answer that waited for even one such sync would miss
  // the three seconds and carry an error.
  const SlowSync slowDisk(5);
  const Json started = json("/api/record?on=1", cookie);
  EXPECT_EQ(started["recording"], true) << started;
  EXPECT_EQ(started["error"], nullptr) << started;
  ASSERT_TRUE(started["file"].is_string()) << started;
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.rows > 2; }));
  const Json stopped = json("/api/record", cookie);
  EXPECT_EQ(stopped["recording"], false) << stopped;
  EXPECT_EQ(stopped["error"], nullptr) << stopped;
  EXPECT_EQ(stopped["file"], started["file"]);
  // The stop was answered before the disk had caught up, so the pull is given time to finish while
  // the test still stands.
  EXPECT_TRUE(model_->state().engine->waitForPull(30));
}

// A pull that cannot keep its note's room, or whose file cannot take even its header, is not a
// recording (a file-size limit of 0 refuses the room first): the phone hears why.
TEST_F(DashboardLive, ARecordingThatCannotStartIsAnsweredAsNotRecordingWithItsError) {
  writeData("settings.txt", "simulate=yes\n");
  serve();
  ASSERT_TRUE(connectedLive());
  // Declared outside the block so that the limit is lifted before the checks run and holds for the
  // request alone.
  Json refused;
  {
    const ScopedFileSizeLimit limit(0);
    refused = json("/api/record?on=1", cookie);
  }
  EXPECT_EQ(refused, (Json{{"recording", false},
                           {"live", true},
                           {"file", nullptr},
                           {"error", "cannot start the log: File too large"}}));
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.recordFault.has_value(); }));
  EXPECT_FALSE(model_->recording());
  EXPECT_EQ(model_->state().status.lastSaved, std::nullopt);
  std::error_code error;
  // On an error, such as a missing folder, `is_empty` returns false, so this also requires that
  // the folder exists.
  EXPECT_TRUE(std::filesystem::is_empty(dataFolder() / "pulls", error));
}

TEST_F(DashboardLive, OnlyOnEqualToOneStartsARecordingAndAnyOtherValueStopsIt) {
  writeData("settings.txt", "simulate=yes\n");
  serve();
  ASSERT_TRUE(connectedLive());
  // Stopping when nothing records is not an error: the session stays live and no file is named.
  const Json stoppedAlready = {{"recording", false}, {"live", true}, {"file", nullptr}, {"error", nullptr}};
  // "01" would equal one if it were read as a number, so the value is compared as text.
  for (const std::string value : {"true", "yes", "", "01", "on"}) {
    SCOPED_TRACE("on=" + value);
    EXPECT_EQ(json("/api/record?on=" + value, cookie), stoppedAlready);
    EXPECT_FALSE(model_->recording());
  }
  const Json started = json("/api/record?on=1", cookie);
  ASSERT_EQ(started["recording"], true) << started;
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.rows > 2; }));
  // The loop above had nothing to stop; here the same kind of value ends a running pull and names
  // its file.
  const Json stopped = json("/api/record?on=true", cookie);
  EXPECT_EQ(stopped["recording"], false);
  EXPECT_EQ(stopped["file"], started["file"]);
  EXPECT_TRUE(pumpUntil([&] { return !model_->recording(); }));
}

// A replay disconnects the car: its frames carry no rate of the session that ended, and RECORD
// tells the phone why it does nothing.
TEST_F(DashboardLive, DuringAReplayFramesHaveNoPollRateAndRecordSaysWhyItDoesNotRecord) {
  writeData("settings.txt", "simulate=yes\n");
  serve();
  ASSERT_TRUE(connectedLive());
  // A rate above zero must exist first, or the zeros in the replay's frames would prove nothing.
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.hz > 0; }));
  LoopbackClient stream(port());
  stream.send(std::string("GET /stream HTTP/1.1\r\n") + cookie + "\r\n");
  // Takes the head off the stream, which was opened before the replay and has to carry on across
  // the change.
  ASSERT_FALSE(stream.readAtLeast(1).empty());

  ASSERT_TRUE(replaying());
  const std::vector<Json> received = frames(stream, 3);
  ASSERT_EQ(received.size(), 3u);
  for (const Json& frame : received) {
    EXPECT_EQ(frame["hz"], 0) << frame;
    EXPECT_EQ(frame["poll_ms"], nullptr) << frame;
    EXPECT_EQ(frame["replay"], true) << frame;
    EXPECT_EQ(frame["rec"], false) << frame;
    EXPECT_EQ(frame["v"]["rpm"], 3000) << frame;
  }

  const Json replayingAnswer = {{"recording", false},
                                {"live", false},
                                {"file", nullptr},
                                {"error",
                                 "replaying - not recording: exit the replay on the computer and connect to the "
                                 "car to record"}};
  EXPECT_EQ(json("/api/record?on=1", cookie), replayingAnswer);
  // A stop gets the same explanation as a start while replaying.
  EXPECT_EQ(json("/api/record?on=0", cookie), replayingAnswer);
  // Runs whatever the requests may have left queued, so that a recording started late would show
  // in the next check.
  fakes_.executor.runPending();
  EXPECT_FALSE(model_->recording());
  // Unpaired, the phone still hears first that it is not paired.
  EXPECT_EQ(body(get("/api/record?on=1").value()), notPairedBody);

  // Closed, the computer is simply not connected: RECORD does nothing without a word.
  model_->closeReplay();
  // Leaving the replay does not reconnect the car, so `live` stays false.
  EXPECT_EQ(json("/api/record?on=1", cookie), (Json{{"recording", false}, {"live", false}, {"file", nullptr}, {"error", nullptr}}));
}

TEST_F(DashboardLive, ALoggerThatDoesNotAnswerGivesUpAfterThreeSecondsWhileOtherRequestsGoOn) {
  serve();
  // Nothing runs the main thread's work: the request never reaches the logger.
  LoopbackClient record(port());
  // Taken before the request goes out, so `waited` covers the server's whole three seconds.
  const auto asked = std::chrono::steady_clock::now();
  record.send(std::string("POST /api/record?on=1 HTTP/1.1\r\n") + cookie + "\r\n");

  const auto metaAsked = std::chrono::steady_clock::now();
  // No pump is passed here, so the meta data has to be answered without the main thread, and while
  // the RECORD request is still waiting.
  const std::optional<std::string> meta = LoopbackClient::exchange(port(), "GET /api/meta HTTP/1.1\r\n\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - metaAsked, std::chrono::milliseconds(50));
  ASSERT_TRUE(meta);
  EXPECT_TRUE(meta->starts_with("HTTP/1.1 200 OK\r\n"));

  const std::optional<std::string> reply = record.readUntilClosed(6);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  ASSERT_TRUE(reply);
  // `live` is true although no car was ever connected, so a timed-out answer says nothing about
  // the session.
  EXPECT_EQ(body(*reply), R"({"recording":false,"live":true,"file":null,"error":"the logger did not answer"})");
  EXPECT_NEAR(waited, 3.0, 0.1);
  // The late hop finds its request answered and sends nothing more.
  fakes_.executor.runPending();
}

TEST_F(DashboardLive, StreamFramesAreJsonAtLeastATenthApartWithoutAfrInTheValues) {
  writeData("settings.txt", "simulate=yes\n");
  serve();
  ASSERT_TRUE(connectedLive());
  LoopbackClient stream(port());
  stream.send("GET /stream HTTP/1.1\r\n\r\n");
  const std::string head = stream.readAtLeast(90, 5);
  EXPECT_EQ(head.substr(0, head.find("\r\n\r\n") + 4),
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n");
  const std::vector<Json> received = frames(stream, 4);
  ASSERT_GE(received.size(), 4u);
  for (const Json& frame : received) {
    EXPECT_EQ(frame.size(), 13u) << frame;
    EXPECT_EQ(frame["replay"], false) << frame;
    // The mixture has a field of its own beside `v`, which is null when there is no reading.
    EXPECT_FALSE(frame["v"].contains("afr"));
    EXPECT_TRUE(frame["danger"].is_array());
    EXPECT_TRUE(frame["held"].is_array());
    EXPECT_TRUE(frame["afr"].is_number() || frame["afr"].is_null());
    // The JSON library writes NaN as null, and `get<double>` throws on null, so such a value fails
    // the test too.
    for (const auto& [key, value] : frame["v"].items()) EXPECT_TRUE(std::isfinite(value.get<double>())) << key;
  }
  EXPECT_TRUE(received.back()["v"].contains("rpm"));
}

TEST_F(DashboardLive, FramesComeAtMostEveryTenthOfASecond) {
  serve();
  LoopbackClient stream(port());
  stream.send("GET /stream HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(eventually([&] { return stream.readAtLeast(1, 0.05).size() > 0; }));
  // Back-to-back broadcasts within a tenth of a second send one frame. Past the tenth since what
  // came at opening, the first of them is sent for sure. A loaded machine can stretch the burst past
  // the tenth between two calls; such a burst proves nothing, so it is tried again.
  using Clock = std::chrono::steady_clock;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Longer than a tenth of a second, so the frame sent at the opening or in an earlier attempt
    // no longer holds back the first broadcast.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Asks for far more than can be waiting and gives up after 0.01 s, which empties the stream so
    // that the count below covers this burst alone.
    stream.readAtLeast(1 << 20, 0.01);
    const auto first = Clock::now();
    auto last = first;
    do {
      server_.broadcast(*model_);
      last = Clock::now();
    } while (last - first < std::chrono::milliseconds(90));
    // A burst whose last call returned at 94 ms counts. One that was held up until 130 ms may
    // rightly have sent two frames, so it is thrown away.
    if (last - first >= std::chrono::milliseconds(100)) continue;
    const std::string received = stream.readAtLeast(1 << 20, 1.0);
    int sent = 0;
    for (std::size_t at = 0; (at = received.find("data: ", at)) != std::string::npos; ++at) ++sent;
    EXPECT_EQ(sent, 1);
    return;
  }
  FAIL() << "no burst of broadcasts stayed within a tenth of a second";
}

TEST_F(DashboardLive, AnUnpairedStreamNeverCarriesThePosition) {
  serve();
  // Holds all four position channels together with one ordinary value, and a NaN that must not
  // reach either stream.
  state().sample = Sample{1.0, {{"rpm", 3000}, {"gps_lat", 47.1}, {"gps_lon", 8.2}, {"gps_alt", 400}, {"gps_head", 90},
                               {"afr", 14.7}, {"boost", std::nan("")}}, false};
  state().ext.update(state().sample->values, {}, nullptr);
  LoopbackClient pairedStream(port()), unpairedStream(port());
  pairedStream.send(std::string("GET /stream HTTP/1.1\r\n") + cookie + "\r\n");
  unpairedStream.send("GET /stream HTTP/1.1\r\n\r\n");
  // With the heads read here, `frames` does not drop the first frame along with them.
  ASSERT_FALSE(pairedStream.readAtLeast(1).empty());
  ASSERT_FALSE(unpairedStream.readAtLeast(1).empty());
  // Each broadcast goes to both streams, so the unpaired one may already have frames waiting when
  // its turn comes.
  const std::vector<Json> paired = frames(pairedStream, 1);
  const std::vector<Json> unpaired = frames(unpairedStream, 1);
  ASSERT_FALSE(paired.empty());
  ASSERT_FALSE(unpaired.empty());
  EXPECT_EQ(paired[0]["v"]["gps_lat"], 47.1);
  EXPECT_EQ(paired[0]["afr"], 14.7);
  EXPECT_FALSE(paired[0]["v"].contains("boost"));
  for (const char* key : {"gps_lat", "gps_lon", "gps_alt", "gps_head"}) {
    EXPECT_FALSE(unpaired[0]["v"].contains(key)) << key;
    // The lowest and highest latitude are positions too, so the extremes must leave them out as
    // `v` does.
    EXPECT_FALSE(unpaired[0]["min"].contains(key)) << key;
    EXPECT_FALSE(unpaired[0]["max"].contains(key)) << key;
  }
  EXPECT_EQ(unpaired[0]["v"]["rpm"], 3000);
}

TEST_F(DashboardLive, StopClosesEveryStream) {
  serve();
  LoopbackClient stream(port());
  stream.send("GET /stream HTTP/1.1\r\n\r\n");
  ASSERT_FALSE(stream.readAtLeast(1).empty());
  server_.stop();
  // No broadcast follows the stop, so the stream is closed by the stop itself and not by a failed
  // send.
  EXPECT_TRUE(stream.closedWithin(5));
}

}  // namespace
}  // namespace vantrel::test
