/*
 * Tests the settings store, which reads a text file into ordered key and value pairs and rewrites
 * the file on a change. Reading is lenient about blanks, line breaks and encoding, while writing
 * uses one fixed form, key=value with a line feed. Many tests therefore set a value and compare
 * the exact file text, or open the file again with a second Settings. When the file cannot be used
 * or would grow too large, changes still hold in memory and the file is left alone.
 */
#include "settings/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "settings/ConfigFile.h"
#include "settings/SettingKeys.h"
#include "support/TempFolder.h"
#include "support/UnusableFile.h"

namespace vantrel {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Returns a copy of the pairs, so the result outlives both the Settings object and the folder.
Pairs pairsOf(const std::string& fileText) {
  test::TempFolder folder;
  return Settings(folder.write("settings.txt", fileText)).pairs();
}

TEST(Settings, ReadsLinesAsTheFileFormatSays) {
  // The key ends at the first equals sign or blank, and any later equals sign belongs to the
  // value: "a = b = c" gives a and "b = c". A tab is trimmed at the ends but does not separate, so
  // "a\tb" gives no pair. A hash starts a comment only at the front of a line. An empty key or
  // value is kept as long as there is a separator.
  const std::vector<std::pair<std::string, Pairs>> cases = {
      {"a = 1", {{"a", "1"}}},
      {"a=1", {{"a", "1"}}},
      {"a 1", {{"a", "1"}}},
      {"  \t a  =   1 \t ", {{"a", "1"}}},
      {"a = b = c", {{"a", "b = c"}}},
      {"a", {}},
      {"a\tb", {}},
      {"\t", {}},
      {"# a = 1", {}},
      {"   # a = 1", {}},
      {"a # 1", {{"a", "# 1"}}},
      {"=x", {{"", "x"}}},
      {"x=", {{"x", ""}}},
      {"a  b c ", {{"a", "b c"}}},
      {"a\xC2\xA0 b", {{"a", "b"}}},  // a no-break space before the blank ends the key as well
      {"a = 1\r\nb = 2\rc = 3\xE2\x80\xA8" "d = 4", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
      {"a = 1\na = 2", {{"a", "1"}, {"a", "2"}}},
      {"unit = \xB0" "C", {{"unit", "\xC2\xB0" "C"}}},  // a hand-typed Windows-1252 degree sign
  };
  for (const auto& [text, pairs] : cases) EXPECT_EQ(pairsOf(text), pairs) << text;
}

TEST(Settings, TypedReads) {
  test::TempFolder folder;
  Settings settings(folder.write("settings.txt",
                                 "plus = +7\nminus = -7\nfraction = 7.0\nhex = 0x7\nempty =\nsign = +\n"
                                 "big = 9223372036854775808\nyes = YES\ntrue = True\none = 1\non = on\nno = no\n"
                                 "a = 1\na = 2\n"));
  struct IntCase {
    const char* key;
    std::int64_t value;
  };
  // The default 99 appears in no line of the file, so it shows that a text was rejected. The whole
  // text must be a decimal integer, with an optional sign; 9223372036854775808 is one more than a
  // signed 64-bit integer holds.
  for (const auto& c : std::vector<IntCase>{{"plus", 7}, {"minus", -7}, {"fraction", 99}, {"hex", 99},
                                            {"empty", 99}, {"sign", 99}, {"big", 99}, {"absent", 99}}) {
    EXPECT_EQ(settings.int_(c.key, 99), c.value) << c.key;
  }
  // The default passed is the opposite of the expected result, here and in the next loop, so a
  // pass cannot come from the fallback.
  for (const char* key : {"yes", "true", "one"}) EXPECT_TRUE(settings.bool_(key, false)) << key;
  // A present value that does not mean yes is false, even when empty. The default is used only
  // when the key is absent.
  for (const char* key : {"on", "no", "empty"}) EXPECT_FALSE(settings.bool_(key, true)) << key;
  EXPECT_TRUE(settings.bool_("absent", true));
  // With two lines of the same key, the last one counts.
  EXPECT_EQ(settings.string("a"), "2");
  EXPECT_EQ(settings.string("absent"), std::nullopt);

  // A leading blank is trimmed away by the reader, so only a value set in memory can carry one.
  settings.set(" 7", "blank");
  EXPECT_EQ(settings.int_("blank", 99), 99);
}

TEST(Settings, TheProgramsKeysReadWithTheirOwnDefaults) {
  test::TempFolder folder;
  Settings settings(folder.write("settings.txt",
                                 "poll_hz = 50\npage = two\nextended = no\nsimulate = YES\nwideband = aem\n"
                                 "sim_ecu_id = 1234\ngps = on\n"));
  struct IntCase {
    SettingKey key;
    std::int64_t value;
  };
  // Only poll_hz comes from the file. "page = two" is not a number and gives that key's default,
  // 0, just as the absent keys give theirs.
  for (const auto& c : std::vector<IntCase>{{SettingKeys::pollHz, 50}, {SettingKeys::page, 0},
                                            {SettingKeys::dragyMinRSSI, -85}, {SettingKeys::shiftRpm, 7200},
                                            {SettingKeys::pollSlowEvery, 4}, {SettingKeys::sidriveS, 1}}) {
    EXPECT_EQ(settings.int_(c.key), c.value) << c.key.name();
  }
  struct SwitchCase {
    SettingKey key;
    bool on;
  };
  for (const auto& c : std::vector<SwitchCase>{{SettingKeys::extended, false},
                                               {SettingKeys::simulate, true},
                                               {SettingKeys::exportAccessport, true},
                                               {SettingKeys::autoRecord, false}}) {
    EXPECT_EQ(settings.bool_(c.key), c.on) << c.key.name();
  }
  // The value is what string returns, empty when the file lacks the key. The text is what text
  // returns, which then falls back to the key's own default.
  struct TextCase {
    SettingKey key;
    std::optional<std::string> value;
    std::string text;
  };
  for (const auto& c : std::vector<TextCase>{{SettingKeys::wideband, "aem", "aem"},
                                             {SettingKeys::gps, "on", "on"},
                                             {SettingKeys::simECUID, "1234", "1234"},
                                             {SettingKeys::openport, std::nullopt, "auto"},
                                             {SettingKeys::widebandPort, std::nullopt, "none"},
                                             {SettingKeys::webDashboard, std::nullopt, "off"},
                                             {SettingKeys::auxPort, std::nullopt, ""}}) {
    EXPECT_EQ(settings.string(c.key), c.value) << c.key.name();
    EXPECT_EQ(settings.text(c.key), c.text) << c.key.name();
  }

  settings.set("7", SettingKeys::page);
  settings.set(std::nullopt, SettingKeys::gps);
  // Changing page removes its old line and adds the new one at the end, and setting gps to nothing
  // removes it. The other lines keep their order and their values as typed, such as YES.
  EXPECT_EQ(folder.read("settings.txt"),
            "poll_hz=50\nextended=no\nsimulate=YES\nwideband=aem\nsim_ecu_id=1234\npage=7\n");
}

TEST(Settings, WritesItsOwnFormExactly) {
  test::TempFolder folder;
  const auto path = folder.write("settings.txt", "# mine\na = 1\n\nb 2\na = 3\n");
  Settings settings(path);

  // The value comes first and the key second. The rewrite drops the comment and the empty line,
  // and "b 2" becomes b=2.
  settings.set("x", "c");  // a save caused by another key keeps both lines of "a"
  EXPECT_EQ(folder.read("settings.txt"), "a=1\nb=2\na=3\nc=x\n");

  // Setting a key replaces every line it had with one at the end. The blanks around the value are
  // written as given, although the reader would trim them when the file is next opened.
  settings.set(" padded ", "a");
  EXPECT_EQ(folder.read("settings.txt"), "b=2\nc=x\na= padded \n");

  settings.set(std::nullopt, "b");
  // Assigning through the brackets saves like set, and the conversion to an optional reads the
  // value back.
  settings["d"] = "4";
  EXPECT_EQ(std::optional<std::string>(settings["d"]), "4");
  EXPECT_EQ(folder.read("settings.txt"), "c=x\na= padded \nd=4\n");

  settings.set(std::nullopt, "a");
  settings.set(std::nullopt, "c");
  settings.set(std::nullopt, "d");
  // With no pairs left, the file still exists and holds a single line feed.
  EXPECT_EQ(folder.read("settings.txt"), "\n");

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask keeps the nine permission bits: read and write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(Settings, ARewrittenFileReadsBackTheSamePairs) {
  test::TempFolder folder;
  // Windows-1252 bytes: A0 is a no-break space, so the first key ends in one before its blank.
  const auto path = folder.write("settings.txt", "wideband\xA0 innovate\nport\xA0=\xA0/dev/ttyUSB0\xA0\n");
  Settings settings(path);
  const Pairs read = settings.pairs();
  // No-break spaces are trimmed around keys and values just like ordinary blanks. If they stayed
  // in the pairs, the rewritten file would read back differently.
  EXPECT_EQ(read, (Pairs{{"wideband", "innovate"}, {"port", "/dev/ttyUSB0"}}));
  // Removing a key that is not there changes no pair but still rewrites the file, which is what
  // this test needs.
  settings.set(std::nullopt, "absent");
  EXPECT_EQ(folder.read("settings.txt"), "wideband=innovate\nport=/dev/ttyUSB0\n");
  EXPECT_EQ(Settings(path).pairs(), read);
}

TEST(Settings, AFileAtTheSizeCapIsNeverRewrittenPastIt) {
  test::TempFolder folder;
  // 1 MiB is read; rewritten with its line feed it would be one byte too large to be read again.
  const std::string full(ConfigFile::maxBytes, '=');
  const auto path = folder.write("settings.txt", full);
  Settings settings(path);
  // The first equals sign is the separator, so the key is empty and the value is the remaining
  // maxBytes - 1 signs.
  ASSERT_EQ(settings.pairs(), (Pairs{{"", full.substr(1)}}));
  settings.set("1", "rate");
  EXPECT_EQ(settings.string("rate"), "1");  // in force for this run
  EXPECT_EQ(folder.read("settings.txt"), full);
  // A fresh read finds the old pairs and no "rate", so the refused save lost nothing that was
  // there.
  EXPECT_EQ(Settings(path).pairs(), (Pairs{{"", full.substr(1)}}));
}

TEST(Settings, LineBreaksInKeysAndValuesBecomeBlanks) {
  test::TempFolder folder;
  const auto path = folder / "settings.txt";
  {
    Settings settings(path);
    // A break written as it is would split the line in two on the next read. The carriage return
    // and line feed pair becomes one blank, not two. The literal is split before "four" because f
    // is a hex digit and would otherwise join the \xA8 escape.
    settings.set("one\ntwo\r\nthree\xE2\x80\xA8" "four", "key\rname");
    // The replacement already applies in memory, so the running program and the next one see the
    // same text under the same key.
    EXPECT_EQ(settings.string("key name"), "one two three four");
  }
  EXPECT_EQ(folder.read("settings.txt"), "key name=one two three four\n");
  EXPECT_EQ(Settings(path).string("key name"), "one two three four");
}

TEST(Settings, AMissingFileIsNotWrittenAtConstruction) {
  test::TempFolder folder;
  Settings missing(folder / "settings.txt");
  EXPECT_TRUE(missing.pairs().empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.txt"));
}

TEST(Settings, AnUnusableFileIsNeverReadNorReplaced) {
  test::withEachUnusableFile("settings.txt", "a=1\n", [](const test::UnusableFile& file) {
    Settings settings(file.path());
    EXPECT_TRUE(settings.pairs().empty());
    settings.set("2", "b");
    EXPECT_EQ(settings.string("b"), "2");  // holds for this run only
  });
}

TEST(Settings, ConcurrentSetsLoseNothing) {
  test::TempFolder folder;
  const auto path = folder / "settings.txt";
  {
    Settings settings(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // The thread number is captured by value because the loop changes it while the threads run.
      // The settings are shared by reference and outlive the threads, which are joined inside this
      // block.
      threads.emplace_back([&settings, t] {
        // Every thread writes keys of its own, t0k0 to t7k99, so none replaces another's and any
        // pair missing at the end was lost by a concurrent save.
        for (int i = 0; i < 100; ++i) settings.set(std::to_string(i), "t" + std::to_string(t) + "k" + std::to_string(i));
      });
    }
    for (auto& thread : threads) thread.join();
  }
  const Settings reread(path);
  // 8 threads with 100 keys each. They are read from the file by a second object, so this checks
  // what was saved, not what was in memory.
  EXPECT_EQ(reread.pairs().size(), 800u);
  for (int t = 0; t < 8; ++t) EXPECT_EQ(reread.string("t" + std::to_string(t) + "k99"), "99");
  // Counts what is in the folder; after 800 saves only settings.txt may remain.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace vantrel
