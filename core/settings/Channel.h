#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

struct ParamDef;
struct ComputedDef;

/// Anything the program can show or record, described for display: an ECU parameter, a computed
/// channel, the wideband, an oil-gauge word, density altitude. A plain value; two channels are
/// equal when all six fields are.
struct Channel {
  Channel(std::string key, std::string name, std::string units, int decimals, double low, double high);

  /// An ECU parameter's key, name, units and decimals, with the catalogue's gauge range for its
  /// key (`Channels::gaugeRange`); the parameter's own gauge limits are not used.
  explicit Channel(const ParamDef& param);

  /// A computed channel's key, name, units and decimals, with the catalogue's gauge range.
  explicit Channel(const ComputedDef& computed);

  /// The name, " (", the units and ")", even when the units are empty: a pull's column title.
  std::string label() const;

  /// The display text of a value of this channel (`Channels::text` for its key).
  std::string text(std::optional<double> value) const;

  /// The key is one of `Channels::criticalKeys`, whose tiles take the second accent colour.
  bool isCritical() const;

  /// The value means trouble on its own: a knock correction ("fine_knock", "fbk", "fkl_ext")
  /// below -0.5, or a DAM ("dam_ext") below 0.95. False without a value and for every other key.
  bool isWarning(std::optional<double> value) const;

  bool operator==(const Channel&) const = default;

  std::string key;    ///< the name under which samples carry the value ("rpm", "oil_psi")
  std::string name;   ///< display name ("Wideband AFR")
  std::string units;  ///< display units ("AFR", "psi"); may be empty
  int decimals;       ///< decimals the channel's own texts use
  double low;         ///< gauge low end
  double high;        ///< gauge high end
};

}  // namespace vantrel

/// Hashes all six fields; a zero hashes alike whatever its sign, as equal channels must.
template <>
struct std::hash<vantrel::Channel> {
  std::size_t operator()(const vantrel::Channel& channel) const noexcept;
};
