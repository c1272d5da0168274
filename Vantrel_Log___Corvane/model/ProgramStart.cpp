/*
 * Does its work in the constructor: the outcome of the folder claim decides between telling the
 * person and preparing the folder.
 */
#include "model/ProgramStart.h"

#include <filesystem>

#include "engine/MissingNotes.h"
#include "engine/PullWriter.h"
#include "model/Prompter.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/InterruptedSaves.h"

namespace vantrel {

std::string ProgramStart::alreadyRunning() { return std::string(AppInfo::name) + " is already running"; }

std::string ProgramStart::alreadyRunningDetail(const std::string& folder) {
  return "Another " + std::string(AppInfo::name) + " is using the data folder " + folder +
         ". Use its window; this one ends without changing anything.";
}

// `lock_` is initialised before the body runs, so the claim is settled before any file is touched.
ProgramStart::ProgramStart(Prompter& prompter) : lock_(dataFolder()) {
  const std::filesystem::path folder = dataFolder();
  if (lock_.heldElsewhere()) {
    prompter.alert(alreadyRunning(), alreadyRunningDetail(folder.string()));
    // The object is still fully built; the caller learns the outcome from `mayRun`.
    return;
  }
  // No other program can be saving or recording here now.
  removeInterruptedSaves(folder);
  MissingNotes::make(PullWriter::pullsFolder());
}

}  // namespace vantrel
