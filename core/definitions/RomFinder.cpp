/*
 * Finds channel addresses in an image by majority vote. `find` groups the packs' channels by key,
 * indexes the code sites of all packs under the same keys, runs that index over the image once and
 * then turns each key's votes into a finding. The key text is the only link between a template and
 * its votes, so both must come from the same packs. `makeProfile` then keeps the findings that
 * have an address from this image.
 */
#include "definitions/RomFinder.h"

#include <algorithm>
#include <map>
#include <string>

#include "definitions/CodeSites.h"
#include "definitions/DefinitionText.h"
#include "settings/ParamDef.h"

namespace vantrel::RomFinder {
namespace {

/// What the packs say of one channel key.
struct KeyTemplate {
  ProfileChannel channel;               ///< the first pack channel of the key
  std::vector<std::string> references;  ///< calibration ids of the packs carrying it, each once
};

/// The keys of the packs in order of first appearance, with their templates.
std::vector<KeyTemplate> templatesOf(const std::vector<SignaturePack>& packs) {
  std::vector<KeyTemplate> templates;
  // Maps a key to its index in `templates`; an index stays valid when `push_back` reallocates,
  // where a pointer would not.
  std::map<std::string, std::size_t, std::less<>> positions;
  for (const SignaturePack& pack : packs) {
    for (const SignaturePack::Channel& channel : pack.channels) {
      // The size is taken before the push, so a new key is given the slot about to be filled; a
      // known key keeps its first index and its first template.
      const auto [found, isNew] = positions.try_emplace(channel.channel.key, templates.size());
      if (isNew) templates.push_back({channel.channel, {}});
      auto& references = templates[found->second].references;
      if (std::find(references.begin(), references.end(), pack.reference.calID) == references.end()) {
        references.push_back(pack.reference.calID);
      }
    }
  }
  return templates;
}

SiteIndex indexOf(const std::vector<SignaturePack>& packs) {
  SiteIndex index;
  for (std::size_t position = 0; position < packs.size(); ++position) {
    for (const SignaturePack::Channel& channel : packs[position].channels) {
      for (const SignaturePack::Site& site : channel.sites) {
        // Sites of different packs that share a key are pooled, so they all vote on one address.
        index.add(channel.channel.key, site.anchor, site.digest, static_cast<int>(position));
      }
    }
  }
  return index;
}

Finding findingOf(const KeyTemplate& key, const SiteIndex::Votes* votes, const CodeSites::Loads& references) {
  const auto winner = votes ? tally(*votes) : std::nullopt;
  // Without votes the pack's channel goes back untouched, its own address and flags included; the
  // verdict tells the caller not to rely on them.
  if (!winner) return {key.channel, 0, 0, Verdict::none, 0};
  const bool strong = isStrong(winner->votes, winner->total);
  ProfileChannel channel = key.channel;
  // The winner may be a full 32-bit address. Keeping the low 24 bits turns 0xFFFF8D40 into
  // "FF8D40", which `ProfileChannel::parseAddress` accepts; the unmasked value would exceed
  // `maxAddress`.
  channel.address = addressText(winner->address & ProfileChannel::maxAddress).substr(2);
  channel.source = std::string(ProfileChannel::romFinderSource);
  channel.evidence = std::to_string(winner->votes) + " of " + std::to_string(winner->total) +
                     " code sites agree (reference " + DefinitionText::joined(key.references, ", ") + ")";
  channel.confirmed = strong;
  channel.enabled = strong;
  return {std::move(channel), winner->votes, winner->total, strong ? Verdict::strong : Verdict::weak,
          loads(winner->address, references)};
}

}  // namespace

std::string_view text(Verdict verdict) {
  switch (verdict) {
    case Verdict::strong:
      return "strong";
    case Verdict::weak:
      return "weak";
    case Verdict::none:
      break;
  }
  return "none";
}

bool isStrong(int votes, int total) {
  // Both limits must hold: 3 of 3 is strong, 2 of 2 has too few votes, and 3 of 4 falls short of
  // the 3.6 that the share asks for.
  return votes >= minVotes && static_cast<double>(votes) >= share * static_cast<double>(total);
}

std::optional<Tally> tally(const SiteIndex::Votes& votes) {
  if (votes.empty()) return std::nullopt;
  std::map<std::uint32_t, int> counts;  // ascending addresses, so the first of the most wins ties
  // Each matched offset counts once for the address it loads, so the counts add up to
  // `votes.size()`, the total returned below.
  for (const auto& [offset, address] : votes) ++counts[address];
  const auto winner = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& left, const auto& right) { return left.second < right.second; });
  return Tally{winner->first, winner->second, static_cast<int>(votes.size())};
}

std::vector<Finding> find(const std::vector<SignaturePack>& packs, const RomImage& image) {
  const std::vector<KeyTemplate> templates = templatesOf(packs);
  if (templates.empty()) return {};
  const std::vector<std::uint8_t> masked = CodeSites::mask(image.bytes());
  const auto votes = indexOf(packs).build(image.bytes(), masked, 0, true);
  // Gathered once for all keys; the `loads` overload that takes an image would gather them again
  // on each call.
  const CodeSites::Loads references = CodeSites::references(image.bytes());
  std::vector<Finding> findings;
  findings.reserve(templates.size());
  for (const KeyTemplate& key : templates) {
    const auto found = votes.find(key.channel.key);
    // A key absent from the votes passes null, so each template still yields a finding and the
    // order of first appearance holds.
    findings.push_back(findingOf(key, found == votes.end() ? nullptr : &found->second, references));
  }
  return findings;
}

int loads(std::uint32_t address, const CodeSites::Loads& references) {
  // The table is looked up by 32-bit address: 0xFF8D40 becomes 0xFFFF8D40, while an address whose
  // top byte is already FF is unchanged.
  const auto found = references.find(address | 0xFF000000);
  return found == references.end() ? 0 : static_cast<int>(found->second.size());
}

int loads(std::uint32_t address, const RomImage& image) { return loads(address, CodeSites::references(image.bytes())); }

Profile makeProfile(const std::vector<Finding>& findings, const RomImage& image) {
  Profile profile;
  profile.calID = RomImage::calibrationID(image);
  for (const Finding& finding : findings) {
    // An unmatched finding still carries the pack's address, which nothing in this image supports,
    // so it is left out.
    if (finding.verdict != Verdict::none) profile.channels.push_back(finding.channel);
  }
  return profile;
}

}  // namespace vantrel::RomFinder
