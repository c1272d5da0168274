/*
 * Pins down the lookup from a trouble code's text to its wording and manual page. One table holds
 * the codes that may have a name at all, a second holds rows that must match word for word, and
 * the tests move from single lookups to a sweep over all 65,536 code words. The sweep turns
 * numbers into text with DTC::codeText and feeds that text to DTC::name, so it relies on both
 * agreeing on spelling. The tables are constant and the tests leave nothing behind, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "link/DTC.h"

namespace vantrel {
namespace {

/// Every code of the service manual's list, in the list's order.
const std::vector<std::string_view> manualCodes = {
    "B1570", "B1571", "B1572", "B1574", "B1575", "B1576", "B1577", "B1578", "P000A", "P000B", "P000C", "P000D",
    "P0011", "P0014", "P0016", "P0017", "P0018", "P0019", "P0021", "P0024", "P0030", "P0031", "P0032", "P0037",
    "P0038", "P0068", "P0071", "P0072", "P0073", "P0101", "P0102", "P0103", "P0107", "P0108", "P0111", "P0112",
    "P0113", "P0116", "P0117", "P0118", "P0122", "P0123", "P0125", "P0128", "P0131", "P0132", "P0134", "P0137",
    "P0138", "P013A", "P013B", "P013E", "P013F", "P0141", "P014C", "P014D", "P015A", "P015B", "P0171", "P0172",
    "P0201", "P0202", "P0203", "P0204", "P0222", "P0223", "P0230", "P0244", "P0245", "P0246", "P0300", "P0301",
    "P0302", "P0303", "P0304", "P0327", "P0328", "P0335", "P0336", "P0340", "P0341", "P0345", "P0346", "P0351",
    "P0352", "P0353", "P0354", "P0365", "P0366", "P0390", "P0391", "P0410", "P0411", "P0413", "P0414", "P0416",
    "P0417", "P0420", "P0441", "P0451", "P0452", "P0453", "P0455", "P0456", "P0458", "P0459", "P0461", "P0462",
    "P0463", "P04AC", "P04AD", "P04DB", "P0500", "P0506", "P0507", "P050A", "P050B", "P0512", "P0560", "P0604",
    "P0605", "P0606", "P060A", "P060B", "P0616", "P0617", "P062F", "P0685", "P081A", "P0851", "P0852", "P1160",
    "P1410", "P1449", "P1451", "P2004", "P2005", "P2006", "P2007", "P2008", "P2009", "P2011", "P2012", "P2016",
    "P2017", "P2021", "P2022", "P2088", "P2089", "P2090", "P2091", "P2092", "P2093", "P2094", "P2095", "P2096",
    "P2097", "P2101", "P2102", "P2103", "P2109", "P2119", "P2122", "P2123", "P2127", "P2128", "P2135", "P2138",
    "P2158", "P2195", "P2196", "P219A", "P2257", "P2258", "P2270", "P2271", "P2401", "P2402", "P2404", "P2419",
    "P2420", "P2431", "P2432", "P2433", "P2440", "P2441", "P2442", "P2443", "P2444", "P2530", "P2610", "U0073",
    "U0122", "U0155", "U0416", "U0423",
};

// The fields are views into string literals, which live as long as the program, so rows can be
// copied freely. A view of a temporary string would dangle here.
struct Entry {
  std::string_view code;
  std::string_view name;
  std::string_view page;
};

/// The rows whose wording and page are the manual's own.
const std::vector<Entry> manualEntries = {
    {"B1570", "Antenna", "IM(diag)-16"},
    {"B1575", "Incorrect Immobilizer Key", "IM(diag)-22"},
    {"B1578", "Meter Failure", "IM(diag)-23"},
    {"P000A", "A Camshaft Position Slow Response (Bank 1)", "EN(STI)(diag)-96"},
    {"P0014", "Exhaust AVCS System 1 (Range/Performance)", "EN(STI)(diag)-98"},
    {"P0141", "O2 Sensor Heater Circuit (Bank1 Sensor2)", "EN(STI)(diag)-157"},
    {"P0171", "System Too Lean (Bank 1)", "EN(STI)(diag)-158"},
    {"P0300", "Random/Multiple Cylinder Misfire Detected", "EN(STI)(diag)-178"},
    {"P0301", "Cylinder 1 Misfire Detected", "EN(STI)(diag)-182"},
    {"P0420", "Catalyst System Efficiency Below Threshold (Bank 1)", "EN(STI)(diag)-229"},
    {"P1451", "Evaporative Emission Cont. Sys.", "EN(STI)(diag)-295"},
    {"P2016", "Tumble Generated Valve Position Sensor 1 Circuit Low", "EN(STI)(diag)-308"},
    {"P219A", "Bank 1 Air-Fuel Ratio Imbalance", "EN(STI)(diag)-378"},
    {"U0073", "Control Module Communication Bus Off", "EN(STI)(diag)-434"},
    {"U0423", "Invalid Data Received From Instrument Panel Cluster Control Module", "EN(STI)(diag)-434"},
};

TEST(DTCNames, TheManualsOwnRowsWordForWordWithTheirPages) {
  for (const auto& entry : manualEntries) {
    // The lookup returns an optional. Comparing it with a plain Name is false when it is empty, so
    // a code that is not found fails here without a separate check.
    EXPECT_EQ(DTC::name(entry.code), (DTC::Name{entry.name, entry.page})) << entry.code;
  }
}

TEST(DTCNames, GenericCodesCarryTheirStandardDescriptionWithoutAPage) {
  // A code without a page still has a value, whose page is an empty string. That differs from an
  // unknown code, which gives no value at all.
  EXPECT_EQ(DTC::name("P0302"), (DTC::Name{"Cylinder 2 Misfire Detected", ""}));
  EXPECT_EQ(DTC::name("P0172"), (DTC::Name{"System Too Rich (Bank 1)", ""}));
  EXPECT_EQ(DTC::name("P0011"),
            (DTC::Name{R"("A" Camshaft Position - Timing Over-Advanced or System Performance (Bank 1))", ""}));
}

TEST(DTCNames, TheFiveNetworkCodesShareOnePage) {
  for (std::string_view code : {"U0073", "U0122", "U0155", "U0416", "U0423"}) {
    const auto entry = DTC::name(code);
    // Stops the test before the dereference below, which needs a value.
    ASSERT_TRUE(entry) << code;
    EXPECT_EQ(entry->page, "EN(STI)(diag)-434") << code;
  }
}

TEST(DTCNames, OnlyAnExactCodeOfTheListIsFound) {
  // The first two are well formed but not on the list. The rest are near misses of P0300: lower
  // case, a space on either side, one digit short and one too many. The lookup therefore must not
  // trim, fold case or match prefixes.
  for (std::string_view code : {"P0000", "P0400", "p0300", " P0300", "P0300 ", "P030", "P03000", ""}) {
    EXPECT_EQ(DTC::name(code), std::nullopt) << '"' << code << '"';
  }
}

TEST(DTCNames, ManufacturerCodesWithoutAKnownWordingHaveNoName) {
  // All six are on the list above, so being listed does not guarantee a name. A caller has to
  // handle the empty result even for a listed code.
  for (std::string_view code : {"B1571", "B1576", "B1577", "P1160", "P1410", "P1449"}) {
    EXPECT_EQ(DTC::name(code), std::nullopt) << code;
  }
}

TEST(DTCNames, EveryNamedCodeIsOnTheListAndOnlyTheManualsRowsAndTheNetworkCodesHavePages) {
  const std::set<std::string_view> listed(manualCodes.begin(), manualCodes.end());
  // A set drops duplicates, so this count also shows that the list's 196 entries are all
  // different.
  ASSERT_EQ(listed.size(), 196u);
  int named = 0;
  int paged = 0;
  // The counter is wider than 16 bits on purpose. A std::uint16_t would wrap from 0xFFFF to 0 and
  // the loop would never end.
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    const std::string code = DTC::codeText(static_cast<std::uint16_t>(word));
    const auto entry = DTC::name(code);
    if (!entry) continue;
    ++named;
    EXPECT_TRUE(listed.contains(code)) << code;
    EXPECT_FALSE(entry->name.empty()) << code;
    if (!entry->page.empty()) ++paged;
  }
  // U0073 and U0423 are already among the 15 rows, so the network codes add three pages, not five.
  EXPECT_EQ(paged, 18);  // the 15 rows above, U0122, U0155 and U0416
  // A lower bound, so wordings can be added without touching this test. The list check above
  // supplies the upper limit.
  EXPECT_GE(named, 170);
}

TEST(DTCNames, TheTwoTexts) {
  EXPECT_EQ(DTC::manualSource,
            "2015 WRX STI service manual, ENGINE (DIAGNOSTICS) 18. List of Diagnostic Trouble Code (DTC)");
  EXPECT_EQ(DTC::manualSource.size(), 91u);
  EXPECT_EQ(DTC::unknownNote, "not in the 2015 STI manual's list - look it up");
  EXPECT_EQ(DTC::unknownNote.size(), 46u);
}

}  // namespace
}  // namespace vantrel
