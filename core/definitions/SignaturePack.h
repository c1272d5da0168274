#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/CodeSites.h"
#include "definitions/ProfileChannel.h"
#include "definitions/RomImage.h"

namespace vantrel {

/// What the program knows of one reference ROM (or, for the atlas pack, of many) in a form that can
/// be searched for in another ROM: for each car-specific channel, the channel as the reference knows
/// it and the code sites of every instruction there that loads its RAM address. A pack holds only
/// anchors and truncated digests of masked code windows, never code. The program ships packs as
/// resource files "signatures-*.json"; the ROM finder votes with their sites. A plain value.
struct SignaturePack {
  /// The ROM, or collection, the sites were taken from.
  struct Reference {
    std::string calID;                 ///< the reference's calibration id; "" without one; "ATLAS"
    std::optional<std::string> ecuID;  ///< the reference car's ECU id; left out of the JSON when absent
    std::string source;                ///< free text naming where the pack came from

    bool operator==(const Reference&) const = default;
  };

  /// One masked code window, as `CodeSites::anchor` and `CodeSites::digest` give it.
  struct Site {
    std::uint32_t anchor = 0;
    std::string digest;  ///< 32 lower-case hexadecimal digits

    bool operator==(const Site&) const = default;
  };

  struct Channel {
    ProfileChannel channel;   ///< key, name, scaling and the reference's own address
    std::vector<Site> sites;  ///< at least one in a made pack; no two alike

    bool operator==(const Channel&) const = default;
  };

  /// A made pack, and the channels that got no site.
  struct Made;

  /// Larger pack files are not read.
  static constexpr std::size_t maxFileBytes = 32 << 20;
  /// What resource pack files' names begin with; they end in ".json".
  static constexpr std::string_view filePrefix = "signatures-";

  std::int64_t schema = 1;  ///< written as 1; not checked when read
  Reference reference;
  std::vector<Channel> channels;  ///< in order: the first channel of a key is the ROM finder's template

  bool operator==(const SignaturePack&) const = default;

  /// The channel's RAM address: its address text read whole as hexadecimal (an optional leading
  /// "+", no "0x", no blanks), from FF0000 to FFFFFF, with 0xFF000000 or-ed in; none otherwise.
  static std::optional<std::uint32_t> ramAddress(const ProfileChannel& channel);

  /// The sites of the loads of a RAM address (0xFFFFxxxx) in a masked image whose loads are given:
  /// each load's window that has one (at least `CodeSites::minDistinct` byte values), in ascending
  /// offset order, each alike site once. None when nothing loads the address.
  static std::vector<Site> sitesOf(CodeSites::Code masked, const CodeSites::Loads& loads, std::uint32_t address);

  /// The pack of a reference image: each channel, in order, with the sites of every load of its RAM
  /// address that has a window (masked, at least `CodeSites::minDistinct` byte values), each site
  /// once. The first channel of a key that gets a site is kept unchanged; later ones of that key are
  /// passed over. Channels of keys that never got a site are returned beside the pack. Schema 1,
  /// calibration id from the image ("" without one). Never fails.
  static Made make(const RomImage& image, const std::vector<ProfileChannel>& channels,
                   std::optional<std::string> ecuID, std::string source);

  /// The pack in the file; throws `vantrel::Error` when it cannot be read, is larger than
  /// `maxFileBytes`, or does not decode (the text then begins with the file name).
  static SignaturePack load(const std::filesystem::path& url);

  /// The pack of a JSON text. Unknown members are ignored; a missing required member or a value of
  /// the wrong type throws `vantrel::Error` ("not a signature pack: channel 2: site 1: \"anchor\"
  /// is missing").
  static SignaturePack decode(std::string_view json);

  /// The JSON text: keys sorted at every level, no white space, an absent `ecuID` left out.
  std::string encode() const;

  /// Writes `encode()` to the file atomically, creating its folders; throws `vantrel::Error`.
  void save(const std::filesystem::path& url) const;

  /// How many positions of `bytes` end an 8-byte run that also occurs in this pack, either in its
  /// JSON (with the reference's calibration id blanked) or in its sites as bytes (anchor big-endian,
  /// then the digest's 16 bytes); runs of one repeated byte are not counted. A check that a pack
  /// carries nothing of the code it was made from.
  std::size_t sharedRuns(std::span<const std::uint8_t> bytes) const;
};

struct SignaturePack::Made {
  SignaturePack pack;
  std::vector<ProfileChannel> unsignedChannels;  ///< in order; none of a key the pack holds
};

/// The resource folder's signature packs: its files named "signatures-*.json", those whose names
/// contain "ATLAS" first, each group in ascending file-name order, so the atlas pack's channel
/// templates win. A file that cannot be read or decoded is skipped; no pack file gives an empty list.
std::vector<SignaturePack> loadSignaturePacks(const std::filesystem::path& folder);
std::vector<SignaturePack> loadSignaturePacks();

}  // namespace vantrel
