#pragma once

#include <filesystem>
#include <vector>

namespace vantrel {

/// Removes what the program's saves left when it was killed between a temporary file and its
/// rename: regular files whose names carry the mark of a save's temporary file
/// (`SaveTemporary::isName`), wherever the saves of files in `folder` go:
///
/// - `folder` and every folder inside it, at any depth;
/// - the folder a linked folder leads to, and every folder inside that, as the program saves
///   through links: each folder on the disk is looked through once, however many links lead to it,
///   so links that lead in a circle end;
/// - beside the target of a linked file, the marked names of that target's own saves: a dot, its
///   name, the mark and six letters or digits ("settings.txt" linked to "dotfiles/vantrel.txt"
///   leaves ".vantrel.txt.vantrel-save-a1B2c3" in "dotfiles"), and no other name there.
///
/// Any other file stays, whatever its name, and a link is never removed. Run only while no save
/// can be under way. The removed files, said from `folder` when they were reached inside it, else
/// whole.
std::vector<std::filesystem::path> removeInterruptedSaves(const std::filesystem::path& folder);

}  // namespace vantrel
