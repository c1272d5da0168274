/*
 * Checks the wording, number formats and colours of the LISTEN screen without a window. Most tests
 * fill the fields of a ListenSnapshot by hand and read back its cards, header and lines, which
 * follow from those fields. The last test takes snapshots of a ListenModel that was never started,
 * to check how the fields are filled.
 */
#include "model/ListenSnapshot.h"

#include <gtest/gtest.h>

#include "model/ListenModel.h"
#include "support/app/ColorText.h"
#include "support/app/ManualExecutor.h"
#include "support/app/SettableClock.h"

namespace vantrel::test {
namespace {

// The colour expected for a missing value, in the form hexText() returns.
const std::string dim = "#A0B1C9";

// Returns a copy, so the card outlives the result of cards(). The order is fixed: 0 is engine
// speed, 1 is wideband AFR, 2 is lambda.
ListenSnapshot::Card card(const ListenSnapshot& s, std::size_t index) { return s.cards()[index]; }

TEST(ListenSnapshot, AMissingValueReadsThreeDashesInDim) {
  // A fresh snapshot has none of the three values set. Captions and units must show all the same.
  const ListenSnapshot s;
  const char* const captions[] = {"ENGINE SPEED", "WIDEBAND AFR", "LAMBDA"};
  const char* const units[] = {"rpm", "AFR", "λ"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(card(s, i).caption, captions[i]);
    EXPECT_EQ(card(s, i).value, "---");
    EXPECT_EQ(hexText(card(s, i).valueColor), dim);
    EXPECT_EQ(card(s, i).units, units[i]);
  }
}

TEST(ListenSnapshot, ValuesAreGroupedWholeRpmTwoDecimalAfrAndThreeDecimalLambdaInTheirColours) {
  struct Case {
    std::int64_t rpm;
    double afr, lambda;
    const char *rpmText, *afrText, *lambdaText;
  };
  // Zero is a value and reads "0", not dashes. The comma starts at four digits: 999 has none, 3250
  // becomes "3,250". Decimals are padded as well as rounded, so 14.7 reads "14.70" and 1.4966
  // reads "1.497".
  const Case cases[] = {
      {3250, 14.7, 1.0, "3,250", "14.70", "1.000"},
      {999, 9.996, 0.6796, "999", "10.00", "0.680"},  // rounded, carrying into the next digit
      {0, 22.004, 1.4966, "0", "22.00", "1.497"},
      {12000, 10.5, 0.7143, "12,000", "10.50", "0.714"},
  };
  for (const Case& c : cases) {
    ListenSnapshot s;
    s.rpm = c.rpm;
    s.afr = c.afr;
    s.lambda = c.lambda;
    EXPECT_EQ(card(s, 0).value, c.rpmText);
    EXPECT_EQ(card(s, 1).value, c.afrText);
    EXPECT_EQ(card(s, 2).value, c.lambdaText);
    // Each card keeps its own colour whatever its value is.
    EXPECT_EQ(hexText(card(s, 0).valueColor), "#46E6E0");
    EXPECT_EQ(hexText(card(s, 1).valueColor), "#FF65BC");
    EXPECT_EQ(hexText(card(s, 2).valueColor), "#F0F7FF");
  }
}

TEST(ListenSnapshot, TheHeaderSaysWhetherTheLoggerAsksTheEcu) {
  ListenSnapshot s;
  EXPECT_EQ(s.header().text,
            "LISTEN ONLY   /   ENGINE SPEED IS THE CAR'S OWN BROADCAST (CAN ID 140). THE ECU IS NOT ASKED FOR "
            "ANYTHING AND NOTHING IS SENT TO THE CAR.");
  EXPECT_EQ(hexText(s.header().color), "#46E6E0");
  // This one flag changes both the text and the colour of the header.
  s.connected = true;
  EXPECT_EQ(s.header().text,
            "THE LOGGER IS CONNECTED AND IS ASKING THE ECU ITSELF. THIS SCREEN LISTENS THROUGH ITS ADAPTER AND "
            "SENDS NOTHING OF ITS OWN.");
  EXPECT_EQ(hexText(s.header().color), "#FFB84D");
}

TEST(ListenSnapshot, TheLinesUnderTheCards) {
  ListenSnapshot s;
  s.status = "Listening";
  // An empty meter text is replaced by "none attached"; any text set below is shown as it stands
  // after "wideband: ".
  EXPECT_EQ(s.widebandLine(), (ListenSnapshot::Line{"wideband: none attached", Theme::dim}));
  EXPECT_EQ(s.statusLine(), (ListenSnapshot::Line{"Listening", Theme::dim}));
  EXPECT_EQ(s.recordingLine(), std::nullopt);
  s.meter = "no meter attached";
  s.listening = true;
  EXPECT_EQ(s.widebandLine().text, "wideband: no meter attached");
  // The status is dim until the snapshot says it is listening, then takes the normal text colour.
  EXPECT_EQ(s.statusLine().color, Theme::text);

  struct Case {
    std::string text;
    bool bad;
    Color color;
  };
  // Red has two sources: the bad flag, or a text that begins with the capitals RECORDING even
  // though the flag is off. Anything else is green.
  const Case cases[] = {
      {"RECORDING  listen-20260105-101500.csv   12 rows", false, Theme::bad},
      {"The recording ended at row 4: disk full", true, Theme::bad},
      {"saved listen-20260105-101500.csv  (40 rows)", false, Theme::green},
      {"Recording of it", false, Theme::green},  // only the capitals of an open recording are red
  };
  for (const Case& c : cases) {
    s.recording = c.text;
    s.recordingBad = c.bad;
    EXPECT_EQ(s.recordingLine(), (ListenSnapshot::Line{c.text, c.color})) << c.text;
  }
}

TEST(ListenSnapshot, TheMeterShowsItsStatusUnlessItIsOk) {
  struct Case {
    const char *name, *status, *text;
  };
  // Only the exact lower-case "ok" and an empty status are left out, so "OK" is still shown.
  // Without a name the status stands alone, with no colon before it.
  const Case cases[] = {
      {"AEM X-Series", "ok", "AEM X-Series"},
      {"AEM X-Series", "", "AEM X-Series"},
      {"AEM X-Series", "no data for 3 s", "AEM X-Series: no data for 3 s"},
      {"AEM X-Series", "OK", "AEM X-Series: OK"},
      {"", "no meter attached", "no meter attached"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ListenSnapshot::meterText(c.name, c.status), c.text) << c.name << c.status;
}

TEST(ListenSnapshot, IsCopiedFromListen) {
  SettableClock clock;
  ManualExecutor executor;
  ListenModel listen(clock, executor);
  // The model has not been started or ticked, so values and recording are absent and the meter
  // text is empty. The second argument goes straight to `connected`.
  ListenSnapshot s = ListenSnapshot::of(listen, false);
  EXPECT_EQ(s.rpm, std::nullopt);
  EXPECT_EQ(s.afr, std::nullopt);
  EXPECT_EQ(s.lambda, std::nullopt);
  EXPECT_EQ(s.meter, "");
  EXPECT_EQ(s.status, "Not listening. LISTEN opens the Openport to receive only: nothing is sent to the car.");
  EXPECT_EQ(s.recording, std::nullopt);
  EXPECT_FALSE(s.recordingBad);
  EXPECT_FALSE(s.connected);
  EXPECT_FALSE(s.listening);
  EXPECT_TRUE(ListenSnapshot::of(listen, true).connected);

  listen.tick();  // without a wideband the tick names its absence
  s = ListenSnapshot::of(listen, false);
  EXPECT_EQ(s.widebandLine().text, "wideband: no meter attached");
  // No logger at all counts as one that is not running.
  EXPECT_FALSE(ListenSnapshot::loggerRunning(nullptr));
}

}  // namespace
}  // namespace vantrel::test
