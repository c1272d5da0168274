#pragma once

/// Silences GCC 12's -Wrestrict for the lines between `VANTREL_IGNORE_GCC12_RESTRICT_BEGIN` and
/// `VANTREL_IGNORE_GCC12_RESTRICT_END`, and nothing else.
///
/// Optimising, GCC 12 warns that a text put before a temporary string ("u" + std::to_string(n),
/// which inserts the text at the front of the temporary) copies between overlapping ranges. It does
/// not: the warning is a false positive of GCC 12's libstdc++ inlined into the caller. Other compilers
/// neither warn nor know the option, so the macros are empty there.
#if defined(__GNUC__) && !defined(__clang__)
#define VANTREL_IGNORE_GCC12_RESTRICT_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define VANTREL_IGNORE_GCC12_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define VANTREL_IGNORE_GCC12_RESTRICT_BEGIN
#define VANTREL_IGNORE_GCC12_RESTRICT_END
#endif
