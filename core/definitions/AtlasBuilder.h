#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "definitions/Atlas.h"
#include "definitions/CodeSites.h"
#include "definitions/RomImage.h"
#include "definitions/SignaturePack.h"
#include "definitions/SiteIndex.h"

namespace vantrel {

/// Makes the calibration atlas, and the signature pack "ATLAS" beside it, from stock ROM images of
/// many calibrations, each seeded with addresses of some atlas keys (as `Atlas::seedAddresses`
/// reads them from RomRaider lists). The seeds are not trusted: in rounds, every calibration's
/// addresses are found anew from the code sites of the other calibrations' ROMs, until nothing
/// changes. Corroborated addresses go into the atlas with their votes; seeds the votes contradict
/// come back as corrections. An offline tool: nothing in the program calls it, and writing the
/// result out is the caller's business (`Atlas::save`, `SignaturePack::save`).
class AtlasBuilder {
 public:
  /// One calibration to build from.
  struct Seed {
    std::string calID;
    std::vector<std::string> ecuIDs;
    RomImage rom;
    std::map<std::string, std::uint32_t> addresses;  ///< atlas key → 24-bit address, 0xFF0000-0xFFFFFF
  };

  /// A seed address that the votes put elsewhere.
  struct Correction {
    std::string calID;  ///< the seed's, as given
    std::string key;
    std::uint32_t seed = 0;  ///< the seed's 24-bit address
    int seedLoads = 0;       ///< instructions of the seed's own ROM that load the seed address
    std::uint32_t found = 0;  ///< the 24-bit address the votes chose
    int votes = 0;           ///< the last round's tally for this calibration and key; 0 of 0 without one
    int total = 0;

    bool operator==(const Correction&) const = default;
  };

  struct Result {
    Atlas atlas;
    SignaturePack pack;
    int rounds = 0;                       ///< rounds run
    std::vector<Correction> corrections;  ///< by calibration id, then key (ascending text)
    int unseeded = 0;        ///< atlas addresses of keys their seed did not give
    int uncorroborated = 0;  ///< seed addresses the atlas does not hold
  };

  /// Receives one line of progress, on the caller's thread, between rounds.
  using Log = std::function<void(const std::string& line)>;

  /// Builds from the seeds with at most `maxRounds` rounds (none below 1: the atlas then holds the
  /// seed addresses that their own ROMs load, without votes). Each round's line reads "round 2: 31
  /// addresses kept in 12 calibrations". `built` names the build in the atlas and the pack. Never
  /// throws; a seed whose addresses nothing corroborates ends without an atlas entry.
  static Result build(const std::vector<Seed>& seeds, int maxRounds, std::string built, const Log& log = {});

 private:
  /// Key → 24-bit address.
  using Addresses = std::map<std::string, std::uint32_t>;
  /// Key → [votes, total] of the last round.
  using Votes = std::map<std::string, std::vector<std::int64_t>, std::less<>>;

  explicit AtlasBuilder(const std::vector<Seed>& seeds);

  /// Runs rounds until nothing changes or `maxRounds` have run; returns how many ran.
  int runRounds(int maxRounds, const Log& log);
  /// One round: every seed's addresses and votes found again from the current addresses of all.
  /// Whether any changed.
  bool runRound();
  /// The sites of every seed's current addresses, each under its key and seed.
  SiteIndex currentIndex();
  /// "round 3: 31 addresses kept in 12 calibrations".
  std::string roundLine(int round) const;
  /// The atlas entries, corrections and counts of the current addresses.
  void collect(Result& result) const;
  /// The pack's channels: per atlas key with a template, every site of the current addresses that
  /// hold the key, each once.
  std::vector<SignaturePack::Channel> packChannels();

  /// Seed `index`'s ROM masked (`CodeSites::mask`), made on first use.
  const std::vector<std::uint8_t>& maskedImage(std::size_t index);
  /// The code sites of a 24-bit address in seed `index`'s ROM, found on first use.
  const std::vector<SignaturePack::Site>& sites(std::size_t index, std::uint32_t address);

  const std::vector<Seed>& seeds_;
  std::vector<CodeSites::Loads> loads_;            ///< by seed index
  std::vector<std::vector<std::uint8_t>> masked_;  ///< by seed index; empty until made
  std::map<std::pair<std::size_t, std::uint32_t>, std::vector<SignaturePack::Site>> sites_;
  std::vector<Addresses> current_;  ///< by seed index
  std::vector<Votes> votes_;        ///< by seed index, of the last round
};

}  // namespace vantrel
