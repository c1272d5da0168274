/*
 * Builds an atlas and a signature pack by letting calibrations vote on each other's channel
 * addresses. The constructor keeps the seed addresses that each ROM's code loads; `runRounds` then
 * repeats `runRound`, which indexes the code sites of the current addresses, matches them against
 * every ROM and replaces the addresses with the accepted winners. `collect` and `packChannels`
 * read the state left by the last round, so they must come after it. The per-seed vectors share
 * one index, the position in `seeds`, and `maskedImage` and `sites` cache the costly steps between
 * rounds.
 */
#include "definitions/AtlasBuilder.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "definitions/RomFinder.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"

namespace vantrel {
namespace {

// Addresses are kept without the top byte and regain it when sites are sought: 0xFFFF1234 is
// stored as 0xFF1234 and ORed back to 0xFFFF1234.
constexpr std::uint32_t ramPage = 0xFF000000;
constexpr std::uint32_t lowBits = 0xFFFFFF;

/// Whether a calibration takes the votes' winner for a key: a strong verdict, or two agreeing votes
/// that confirm what the seed itself says.
bool isAccepted(const AtlasBuilder::Seed& seed, const std::string& key, std::uint32_t address,
                const RomFinder::Tally& winner) {
  if (RomFinder::isStrong(winner.votes, winner.total)) return true;
  const auto given = seed.addresses.find(key);
  return given != seed.addresses.end() && given->second == address && winner.votes >= 2;
}

bool sortsBefore(const AtlasBuilder::Correction& left, const AtlasBuilder::Correction& right) {
  return std::tie(left.calID, left.key) < std::tie(right.calID, right.key);
}

}  // namespace

AtlasBuilder::Result AtlasBuilder::build(const std::vector<Seed>& seeds, int maxRounds, std::string built,
                                         const Log& log) {
  AtlasBuilder builder(seeds);
  Result result;
  // With `maxRounds` at zero or below no round runs, and the results rest on the seed addresses
  // loaded by their own code, without votes.
  result.rounds = builder.runRounds(maxRounds, log);
  builder.collect(result);
  // `built` is copied here because the pack's reference takes it by move in the next statement.
  result.atlas.built = built;
  result.pack.reference = {"ATLAS", std::nullopt, std::move(built)};
  result.pack.channels = builder.packChannels();
  return result;
}

AtlasBuilder::AtlasBuilder(const std::vector<Seed>& seeds)
    : seeds_(seeds), masked_(seeds.size()), current_(seeds.size()), votes_(seeds.size()) {
  loads_.reserve(seeds.size());
  for (std::size_t index = 0; index < seeds.size(); ++index) {
    loads_.push_back(CodeSites::references(seeds[index].rom.bytes()));
    // Rounds start from the seed addresses the seed's own code loads at all.
    for (const auto& [key, address] : seeds[index].addresses) {
      if (RomFinder::loads(address, loads_[index]) > 0) current_[index].emplace(key, address);
    }
  }
}

int AtlasBuilder::runRounds(int maxRounds, const Log& log) {
  int rounds = 0;
  while (rounds < maxRounds) {
    ++rounds;
    const bool changed = runRound();
    if (log) log(roundLine(rounds));
    // A round that changes nothing ends the loop but is still counted: if the third round repeats
    // the second's addresses, the result is 3.
    if (!changed) break;
  }
  return rounds;
}

bool AtlasBuilder::runRound() {
  // The index is made once from the addresses of the previous round and `next` is filled apart
  // from them, so the order of the seeds does not influence the outcome.
  const SiteIndex index = currentIndex();
  // Each round starts empty. An address that no longer wins is dropped, even one from the seed,
  // and a key the seed never had can appear.
  std::vector<Addresses> next(seeds_.size());
  std::vector<Votes> votes(seeds_.size());
  for (std::size_t seed = 0; seed < seeds_.size(); ++seed) {
    // Sites only this seed carries are passed over: a calibration never votes for itself.
    const auto matches = index.build(seeds_[seed].rom.bytes(), maskedImage(seed), static_cast<int>(seed), false);
    for (const std::string& key : Atlas::keys()) {
      const auto found = matches.find(key);
      if (found == matches.end()) continue;
      const auto winner = RomFinder::tally(found->second);
      if (!winner) continue;
      const std::uint32_t address = winner->address & lowBits;
      if (!isAccepted(seeds_[seed], key, address, *winner)) continue;
      next[seed].emplace(key, address);
      votes[seed].emplace(key, std::vector<std::int64_t>{winner->votes, winner->total});
    }
  }
  // Compared before the move below empties `next`. Addresses alone decide: when they stay the
  // same, the next round would build the same index and reach the same votes.
  const bool changed = next != current_;
  current_ = std::move(next);
  votes_ = std::move(votes);
  return changed;
}

SiteIndex AtlasBuilder::currentIndex() {
  SiteIndex index;
  for (std::size_t seed = 0; seed < seeds_.size(); ++seed) {
    for (const auto& [key, address] : current_[seed]) {
      for (const SignaturePack::Site& site : sites(seed, address)) {
        // The seed's number goes along with each site, so that matching can tell a calibration's
        // own sites from those of others.
        index.add(key, site.anchor, site.digest, static_cast<int>(seed));
      }
    }
  }
  return index;
}

std::string AtlasBuilder::roundLine(int round) const {
  std::size_t addresses = 0;
  std::size_t calibrations = 0;
  for (const Addresses& each : current_) {
    addresses += each.size();
    // Calibrations left without addresses do not count: sizes 2, 0 and 3 give "5 addresses kept in
    // 2 calibrations".
    calibrations += each.empty() ? 0 : 1;
  }
  return "round " + std::to_string(round) + ": " + std::to_string(addresses) + " addresses kept in " +
         std::to_string(calibrations) + " calibrations";
}

void AtlasBuilder::collect(Result& result) const {
  for (std::size_t index = 0; index < seeds_.size(); ++index) {
    const Seed& seed = seeds_[index];
    const Addresses& current = current_[index];
    const Votes& votes = votes_[index];
    for (const auto& [key, seedAddress] : seed.addresses) {
      const auto found = current.find(key);
      if (found == current.end()) {
        ++result.uncorroborated;
      } else if (found->second != seedAddress) {
        Correction correction{seed.calID, key, seedAddress, RomFinder::loads(seedAddress, loads_[index]),
                              found->second};
        // `runRound` fills addresses and votes together, so after a round each current key has its
        // tally, agreeing votes first.
        if (const auto tally = votes.find(key); tally != votes.end()) {
          correction.votes = static_cast<int>(tally->second[0]);
          correction.total = static_cast<int>(tally->second[1]);
        }
        result.corrections.push_back(std::move(correction));
      }
    }
    for (const auto& [key, address] : current) result.unseeded += seed.addresses.contains(key) ? 0 : 1;
    // This comes after the counting above, so a seed that lost all its addresses still adds to
    // `uncorroborated` though it gets no entry.
    if (current.empty()) continue;
    Atlas::Entry entry{seed.ecuIDs, {}, votes};
    for (const auto& [key, address] : current) entry.addresses.emplace(key, NumberText::hex(address, 6));
    // Ids are put in upper case because `Atlas::channels` searches that way. When two seeds share
    // an id, the later entry replaces the earlier one whole.
    result.atlas.calibrations.insert_or_assign(LogText::asciiUppercased(seed.calID), std::move(entry));
  }
  std::stable_sort(result.corrections.begin(), result.corrections.end(), sortsBefore);
}

std::vector<SignaturePack::Channel> AtlasBuilder::packChannels() {
  std::vector<SignaturePack::Channel> channels;
  for (const std::string& key : Atlas::keys()) {
    auto channel = Atlas::parameters(key);
    if (!channel) continue;
    std::vector<SignaturePack::Site> keySites;
    // Calibrations often share code, so a site with the same anchor and digest is kept once, at
    // its first occurrence in seed order.
    std::set<std::pair<std::uint32_t, std::string>> seen;
    for (std::size_t seed = 0; seed < seeds_.size(); ++seed) {
      const auto found = current_[seed].find(key);
      if (found == current_[seed].end()) continue;
      for (const SignaturePack::Site& site : sites(seed, found->second)) {
        if (seen.emplace(site.anchor, site.digest).second) keySites.push_back(site);
      }
    }
    if (!keySites.empty()) channels.push_back({std::move(*channel), std::move(keySites)});
  }
  return channels;
}

const std::vector<std::uint8_t>& AtlasBuilder::maskedImage(std::size_t index) {
  std::vector<std::uint8_t>& masked = masked_[index];
  // Masked on first use and kept for the later rounds and for `packChannels`.
  if (masked.empty()) masked = CodeSites::mask(seeds_[index].rom.bytes());
  return masked;
}

const std::vector<SignaturePack::Site>& AtlasBuilder::sites(std::size_t index, std::uint32_t address) {
  const auto [found, isNew] = sites_.try_emplace({index, address});
  // The pair of seed and address identifies the sites, so an address that survives a round is not
  // searched again. `try_emplace` leaves an existing entry alone, and only a new, empty one is
  // filled.
  if (isNew) found->second = SignaturePack::sitesOf(maskedImage(index), loads_[index], address | ramPage);
  return found->second;
}

}  // namespace vantrel
