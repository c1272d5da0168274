#pragma once

#include <string>
#include <vector>

#include "meters/SensorSearch.h"

namespace vantrel::test {

/// Presents `paths` (pseudo-terminals, say) as the USB serial ports the sensor search lists, for
/// the life of the object.
class SearchPorts {
 public:
  explicit SearchPorts(std::vector<std::string> paths)
      : previous_(SensorSearch::setPortSource([paths = std::move(paths)] { return paths; })) {}
  ~SearchPorts() { SensorSearch::setPortSource(std::move(previous_)); }
  SearchPorts(const SearchPorts&) = delete;
  SearchPorts& operator=(const SearchPorts&) = delete;

 private:
  WidebandScan::PortList previous_;
};

}  // namespace vantrel::test
