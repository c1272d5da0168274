/*
 * Records each question first and then takes the front answer off its script, so a prompt with no
 * scripted answer still shows in the record.
 */
#include "support/app/ScriptedPrompter.h"

namespace vantrel::test {

void ScriptedPrompter::alert(const std::string& message, const std::string& informative) {
  asked.push_back("alert: " + message + (informative.empty() ? "" : " / " + informative));
}

std::optional<std::string> ScriptedPrompter::promptText(const std::string& message, const std::string& informative,
                                                        const std::string& initial) {
  asked.push_back("text: " + message);
  informativeTexts.push_back(informative);
  initialTexts.push_back(initial);
  if (textAnswers.empty()) return std::nullopt;
  // Moved out before the pop destroys it. A scripted nullopt also uses up its turn, so the answers
  // after it keep their places.
  std::optional<std::string> answer = std::move(textAnswers.front());
  textAnswers.pop_front();
  return answer;
}

bool ScriptedPrompter::confirmYesNo(const std::string& message) {
  asked.push_back("yes/no: " + message);
  if (yesNoAnswers.empty()) return false;
  const bool answer = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return answer;
}

}  // namespace vantrel::test
