/*
 * Switches the process to the first listed locale that really prints a decimal comma, and puts the
 * C locale back on destruction. The check helper runs its callback before and then during such a
 * switch.
 */
#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>

namespace vantrel::test {
namespace {

bool decimalPointIsComma() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  return std::string(text) == "1,5";
}

}  // namespace

CommaDecimalLocale::CommaDecimalLocale() {
  // Kept as a copy, since later setlocale calls may overwrite the returned string.
  previousC_ = std::setlocale(LC_ALL, nullptr);
#ifdef VANTREL_TEST_LOCALE_DIR
  if (std::filesystem::exists(std::filesystem::path(VANTREL_TEST_LOCALE_DIR) / "de_DE.UTF-8")) {
    ::setenv("LOCPATH", VANTREL_TEST_LOCALE_DIR, 1);
  }
#endif
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
    }
    // Loading by name is not enough: 1.5 must print as 1,5.
    if (decimalPointIsComma()) {
      active_ = true;
      return;
    }
  }
  std::setlocale(LC_ALL, previousC_.c_str());
}

CommaDecimalLocale::~CommaDecimalLocale() {
  // This goes first because it also sets the C locale, to "C"; the other order would undo the
  // restored one.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, previousC_.c_str());
}

void checkUnderCommaDecimalLocale(const std::function<void()>& checks) {
  {
    SCOPED_TRACE("in the process's own locale");
    checks();
  }
  CommaDecimalLocale locale;
  ASSERT_TRUE(locale.active()) << "no comma-decimal locale: install the Debian package 'locales'";
  SCOPED_TRACE("under a comma-decimal locale");
  checks();
}

}  // namespace vantrel::test
