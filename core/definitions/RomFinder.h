#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "definitions/CodeSites.h"
#include "definitions/Profile.h"
#include "definitions/ProfileChannel.h"
#include "definitions/RomImage.h"
#include "definitions/SignaturePack.h"
#include "definitions/SiteIndex.h"

namespace vantrel {

/// Finds the RAM addresses of the signature packs' channels in a car's stock ROM image: the packs'
/// code sites are found again in the image by anchor and digest, the instruction at the centre of
/// each matched site tells which address this image loads there, and the sites vote. Pure
/// functions of their inputs, callable from any thread.
namespace RomFinder {

enum class Verdict { strong, weak, none };

/// "strong", "weak" or "none".
std::string_view text(Verdict verdict);

/// One channel as the image gives it.
struct Finding {
  ProfileChannel channel;  ///< the template, with the winning address when anything matched
  int votes = 0;           ///< matched sites that load the winning address
  int total = 0;           ///< matched sites of the channel
  Verdict verdict = Verdict::none;
  int loads = 0;           ///< instructions in the image that load the winning address

  bool operator==(const Finding&) const = default;
};

/// The winner of a channel's votes.
struct Tally {
  std::uint32_t address = 0;
  int votes = 0;
  int total = 0;

  bool operator==(const Tally&) const = default;
};

/// A strong verdict needs at least this many votes ...
inline constexpr int minVotes = 3;
/// ... and at least this share of all.
inline constexpr double share = 0.9;

/// Whether `votes` of `total` make a strong verdict.
bool isStrong(int votes, int total);

/// The address most offsets voted for (the lower address between equal counts), its votes and the
/// number of offsets; none for no votes.
std::optional<Tally> tally(const SiteIndex::Votes& votes);

/// One finding per channel key of the packs, in order of first appearance. The first channel of a
/// key is its template. A matched key gets the template with the winning address as six upper-case
/// hex digits, source "rom-finder", evidence "v of t code sites agree (reference <calibration ids
/// of the packs carrying the key>)", and confirmed and enabled when strong; an unmatched key the
/// template unchanged with verdict none. No packs give no findings.
std::vector<Finding> find(const std::vector<SignaturePack>& packs, const RomImage& image);

/// How many instructions of the image load the address (a 24-bit address gets 0xFF000000 or-ed in).
int loads(std::uint32_t address, const RomImage& image);
/// The same count from the image's loads (`CodeSites::references`), for callers that keep them.
int loads(std::uint32_t address, const CodeSites::Loads& references);

/// A calibration profile of the strong and weak findings' channels, in order (the weak ones
/// switched off and unconfirmed): schema 1, ECU id "", the image's calibration id when it has one.
Profile makeProfile(const std::vector<Finding>& findings, const RomImage& image);

}  // namespace RomFinder
}  // namespace vantrel
