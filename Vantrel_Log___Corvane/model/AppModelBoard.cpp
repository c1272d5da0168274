// What the logger shows where: the MAIN board's tile order ("layout.txt"), the page on screen, the
// user pages' added pages and moved gauges, the gauge picker, the log columns and the shift light.

#include <algorithm>
#include <set>

#include "gps/GpsKeys.h"
#include "model/AppModel.h"
#include "model/GaugeLocation.h"
#include "model/Prompter.h"
#include "replay/LogSet.h"
#include "settings/AuxGauge.h"
#include "settings/ParamsStandard.h"
#include "settings/SettingKeys.h"

namespace vantrel {

namespace {

// "name  units   (key)", or "name   (key)" without units.
std::string pickerLabel(std::string_view name, std::string_view units, std::string_view key) {
  std::string label(name);
  if (!units.empty()) label += "  " + std::string(units);
  return label + "   (" + std::string(key) + ")";
}

}  // namespace

// The order built here is the board's default order: fixed keys, auxiliary channels, "da", session
// parameters, catalogue parameters, computed channels, then GPS. loadLayout() hands it to
// LayoutFile::arrange() with the file's keys, and restoreDefaultLayout() uses it as it stands.
std::vector<std::string> AppModel::layoutChannels() const {
  std::vector<std::string> keys = {"rpm", "boost", "af_ratio1", "afr", "dam_ext", "fbk", "fkl_ext", "fuel_psi"};
  for (const AuxChannel& aux : AuxGauge::current()) keys.push_back(aux.key);
  keys.push_back("da");

  // Seeded with the keys already placed, so a parameter that repeats one of them, such as "rpm",
  // keeps its early place and gets no second tile.
  std::set<std::string, std::less<>> listed(keys.begin(), keys.end());
  auto addParameters = [&](const std::vector<ParamDef>& parameters) {
    for (const ParamDef& parameter : parameters) {
      if (listed.insert(parameter.key).second) keys.push_back(parameter.key);
    }
  };
  // The session goes before the catalogue: a key found in both takes its place from the session's
  // list.
  addParameters(sessionParameters());
  addParameters(catalogParameters(state_.extended));

  for (const ComputedDef& computed : ParamsStandard::computed()) {
    if (computed.key != "gear") keys.push_back(computed.key);
  }
  for (const GpsKeys::Channel& gps : GpsKeys::channels()) keys.emplace_back(gps.key);
  return keys;
}

void AppModel::loadLayout() {
  const std::vector<std::string> fileKeys = layoutFile_.readKeys().value_or(std::vector<std::string>());
  // Must follow readKeys(), because a read can change the kept note. A read without a result
  // counts as an empty list above.
  noteKeptLayout();
  assign(&State::order, LayoutFile::arrange(fileKeys, layoutChannels()), Aspect::board);
}

// Gives an unreadable layout file another chance before a drop is saved. Without a kept note the
// board already stands for the file, and nothing is read.
void AppModel::rereadKeptLayout() {
  if (!layoutFile_.keptNote()) return;
  const std::optional<std::vector<std::string>> fileKeys = layoutFile_.readKeys();
  noteKeptLayout();
  // Still unreadable, it goes on leaving the board to the drops made since.
  if (layoutFile_.keptNote()) return;
  assign(&State::order, LayoutFile::arrange(fileKeys.value_or(std::vector<std::string>()), layoutChannels()),
         Aspect::board);
}

void AppModel::noteKeptLayout() {
  std::vector<std::string> notes;
  if (const std::optional<std::string>& note = layoutFile_.keptNote()) notes.push_back(*note);
  replaceNotes(LayoutFile::fileName, notes);
}

void AppModel::saveLayout(std::string_view dragged, std::string_view target) {
  // Comes before the order is copied, since a successful reread replaces state_.order and the drop
  // has to apply to that order.
  rereadKeptLayout();
  std::vector<std::string> order = state_.order;
  const auto from = std::find(order.begin(), order.end(), dragged);
  const auto to = std::find(order.begin(), order.end(), target);
  if (from == order.end() || to == order.end()) return;
  // Positions are taken as numbers because the erase below invalidates both iterators.
  const auto i = from - order.begin();
  const auto j = to - order.begin();
  if (i != j) {
    std::string key = std::move(*from);
    order.erase(from);
    // The tile ends at the target's old index, whichever way it moved. In A B C D, A dropped on C
    // (0 to 2) gives B C A D, and D dropped on B (3 to 1) gives A D B C. For the last tile as
    // target, j equals the shortened size, which is still a valid insert position.
    order.insert(order.begin() + j, std::move(key));
  }
  assign(&State::order, std::move(order), Aspect::board);
  layoutFile_.save(state_.order);
}

// The default order is only shown, not written; the next saveLayout() that finds both tiles
// creates the file again.
void AppModel::restoreDefaultLayout() {
  layoutFile_.remove();
  noteKeptLayout();
  assign(&State::order, layoutChannels(), Aspect::board);
}

void AppModel::selectPage(std::int64_t n) {
  // User pages are numbered from 2, after pages 0 and 1. With three user pages, 0 to 4 are
  // accepted, and any other number changes neither the state nor the setting.
  if (n < 0 || n > static_cast<std::int64_t>(state_.pages.size()) + 1) return;
  assign(&State::page, n, Aspect::board);
  assign(&State::panel, Panel(), Aspect::board);
  settings_->set(std::to_string(n), SettingKeys::page);
}

void AppModel::setPanel(Panel panel) { assign(&State::panel, std::move(panel), Aspect::board); }

void AppModel::addPage() {
  const std::string preset = "Page " + std::to_string(state_.pages.size() + 1);
  const std::optional<std::string> name = services_.prompter.promptText("New page", "Page name:", preset);
  // A cancelled prompt and an empty name both leave the pages as they were.
  if (!name || name->empty()) return;

  PageSpec page;
  page.name = *name;
  page.groups.push_back(GroupSpec{.name = "Group 1"});
  std::vector<PageSpec> pages = state_.pages;
  pages.push_back(std::move(page));
  storePages(std::move(pages));
  // The size now includes the new page, so this is its number: with two pages before, the size is
  // 3 and the page is 4. Selected before storePages(), it would be refused as out of range.
  selectPage(static_cast<std::int64_t>(state_.pages.size()) + 1);
}

// Turns the page number into an index into state_.pages: page 2 is index 0. Pages 0 and 1 have
// none, so moveGauge() does nothing there.
std::optional<std::size_t> AppModel::pageIndex() const {
  if (state_.page < 2 || state_.page > static_cast<std::int64_t>(state_.pages.size()) + 1) return std::nullopt;
  return static_cast<std::size_t>(state_.page - 2);
}

void AppModel::moveGauge(const QUuid& dragged, const QUuid& target) {
  const std::optional<std::size_t> index = pageIndex();
  if (!index || dragged == target) return;
  // The move is made on a copy, and storePages() then publishes and saves the finished page in one
  // step.
  PageSpec page = state_.pages[*index];
  const std::optional<GaugeLocation> from = gaugeLocation(dragged, page);
  const std::optional<GaugeLocation> to = gaugeLocation(target, page);
  if (!from || !to) return;

  std::vector<GaugeSpec>& source = page.groups[from->group].gauges;
  GaugeSpec gauge = std::move(source[from->gauge]);
  source.erase(source.begin() + static_cast<std::ptrdiff_t>(from->gauge));
  // Within one group the target's index still names its old place; in another group it is the
  // target's own place, at most past the group's last gauge.
  std::vector<GaugeSpec>& destination = page.groups[to->group].gauges;
  // Source and destination may be the same group, so the size is read after the erase. In a b c, a
  // dropped on c goes in at 2 and gives b c a; c dropped on a gives c a b.
  const std::size_t at = std::min(to->gauge, destination.size());
  destination.insert(destination.begin() + static_cast<std::ptrdiff_t>(at), std::move(gauge));

  std::vector<PageSpec> pages = state_.pages;
  pages[*index] = std::move(page);
  storePages(std::move(pages));
}

void AppModel::storePages(std::vector<PageSpec> pages) {
  assign(&State::pages, std::move(pages), Aspect::board);
  // The argument has been moved from by now, so the file is written from the state.
  pagesFile_.savePages(state_.pages);
}

// Unlike layoutChannels(), this drops no duplicates: a key in both the session and the catalogue
// gets a row for each, told apart by its source.
std::vector<ChannelPickerRow> AppModel::channelPickerList() const {
  std::vector<ChannelPickerRow> rows = {{"Wideband   (afr)", "afr"}};
  const bool live = isLive();
  auto addParameters = [&](const std::vector<ParamDef>& parameters, ChannelPickerRow::Source source) {
    for (const ParamDef& parameter : parameters) {
      std::string label = pickerLabel(parameter.name, parameter.units, parameter.key);
      // Only a live session can rule a channel out; otherwise the supported set is not consulted.
      if (live && !state_.supported.contains(parameter.key)) label += "   n/a on this ECU";
      rows.push_back({std::move(label), parameter.key, source});
    }
  };
  addParameters(sessionParameters(), ChannelPickerRow::Source::session);
  addParameters(catalogParameters(true), ChannelPickerRow::Source::catalogue);
  for (const ComputedDef& computed : ParamsStandard::computed()) {
    rows.push_back({pickerLabel(computed.name, computed.units, computed.key), computed.key});
  }
  for (const GpsKeys::Channel& gps : GpsKeys::channels()) {
    rows.push_back({pickerLabel(gps.name, gps.units, gps.key), std::string(gps.key)});
  }
  return rows;
}

std::vector<ParamDef> AppModel::parameterList() const {
  if (isLive() && state_.engine) return state_.engine->params();
  return catalogParameters(state_.extended);
}

void AppModel::toggleLogColumn(std::string_view key) {
  logSet_->set(key, !logSet_->isOn(key));
  // The log set changes in place behind its pointer, outside the state, so the raised version is
  // what makes the change visible there.
  assign(&State::logSetVersion, state_.logSetVersion + 1, Aspect::board);
}

void AppModel::setAllLogColumns(bool on) {
  std::vector<std::string> keys;
  // The keys come from parameterList(), so the columns switched are the engine's while live and
  // the catalogue's otherwise.
  for (const LogSet::Row& row : LogSet::catalog(parameterList())) keys.push_back(row.key);
  logSet_->setAll(keys, on);
  assign(&State::logSetVersion, state_.logSetVersion + 1, Aspect::board);
}

void AppModel::resetLogColumns() {
  logSet_->reset();
  assign(&State::logSetVersion, state_.logSetVersion + 1, Aspect::board);
}

void AppModel::setShiftRpm(std::int64_t rpm) {
  assign(&State::shiftRpm, std::clamp<std::int64_t>(rpm, 1000, 9000), Aspect::connection);
  // Saves the clamped value, not the argument: 500 is stored as 1000 and 12000 as 9000.
  settings_->set(std::to_string(state_.shiftRpm), SettingKeys::shiftRpm);
}

}  // namespace vantrel
