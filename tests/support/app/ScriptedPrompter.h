#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "model/Prompter.h"

namespace vantrel::test {

/// A prompter that answers from a script and remembers every question, in order. An unscripted
/// text prompt answers none (Cancel) and an unscripted Yes/No answers No.
class ScriptedPrompter final : public Prompter {
 public:
  std::deque<std::optional<std::string>> textAnswers;
  std::deque<bool> yesNoAnswers;
  /// Each question as "alert: ", "text: " or "yes/no: " followed by its message.
  std::vector<std::string> asked;
  /// The text each text prompt offered, in order.
  std::vector<std::string> initialTexts;
  /// The informative text of each text prompt, in order.
  std::vector<std::string> informativeTexts;

  void alert(const std::string& message, const std::string& informative) override;
  std::optional<std::string> promptText(const std::string& message, const std::string& informative,
                                        const std::string& initial) override;
  bool confirmYesNo(const std::string& message) override;
};

}  // namespace vantrel::test
