/*
 * Connects the address box control to an intake. The box shows the current mode's prompt while it
 * holds no typed text, clears a prompt when clicked, and passes its text to the intake when asked.
 * The collect mode itself is kept by the intake.
 */
#include "collect/address_box.h"

#include <utility>

namespace tessaly {

AddressBox::AddressBox(AddressBoxControl& control, AddressIntake& intake)
    : m_control(control), m_intake(intake) {}

void AddressBox::setCollectMode(CollectMode mode) {
  // Compared before the intake is told, so choosing the current mode again keeps what the user
  // typed.
  if (mode != m_intake.collectMode()) m_control.setText(collectModePrompt(mode));
  m_intake.setCollectMode(mode);
}

void AddressBox::lostFocus() {
  // Typed text is never replaced; only an empty box gets the prompt, and a mode with no prompt
  // leaves it empty.
  if (!m_control.text().empty()) return;
  const std::string prompt = collectModePrompt(m_intake.collectMode());
  if (!prompt.empty()) m_control.setText(prompt);
}

void AddressBox::pressed() {
  const std::string text = m_control.text();
  // Any of the three prompts is cleared, not only the current mode's.
  for (CollectMode mode : {CollectMode::singleItem, CollectMode::list, CollectMode::shop}) {
    if (text == collectModePrompt(mode)) {
      m_control.setText({});
      return;
    }
  }
}

void AddressBox::addToList(AddressIntake::Completion done) {
  // The box text is passed untrimmed; the intake decides whether it is blank.
  m_intake.addToList(m_control.text(), std::move(done));
}

}  // namespace tessaly
