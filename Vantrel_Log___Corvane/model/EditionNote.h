#pragma once

namespace vantrel {

/// What this edition of the program is: the Tune notice shows it and the cheat sheet's Tune tab
/// opens with it.
inline constexpr const char* editionParagraph =
    "This edition is the datalogger. Tune, the ROM editor, is not part of it: nothing in this program writes to "
    "the car's ROM. Log and Listen work in full.";

}  // namespace vantrel
