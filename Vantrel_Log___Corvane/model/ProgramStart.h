#pragma once

#include <string>

#include "platform/DataFolderLock.h"

namespace vantrel {

class Prompter;

/// The first step of the program, before anything reads or writes the data folder: it claims the
/// folder for this program alone, and clears what saves killed half-way left in it.
class ProgramStart {
 public:
  /// What the person is told when another program holds the data folder.
  static std::string alreadyRunning();
  /// The informative text under it, naming the folder.
  static std::string alreadyRunningDetail(const std::string& folder);

  /// Claims the data folder. When another program holds it, tells the person through `prompter`
  /// and changes nothing: the program must then end. Otherwise removes the temporary files of
  /// interrupted saves anywhere in the data folder and where its links lead
  /// (`removeInterruptedSaves`), then makes the notes the program's pulls lack (`MissingNotes`), so
  /// every pull has one before a session can record.
  explicit ProgramStart(Prompter& prompter);

  /// This program has the data folder and may run.
  bool mayRun() const { return !lock_.heldElsewhere(); }

 private:
  DataFolderLock lock_;
};

}  // namespace vantrel
