#pragma once

#include <string>

#include "collect/address_intake.h"
#include "collect/collect_front_end.h"
#include "collect/collect_mode.h"

namespace tessaly {

// The address box in front of an intake: it shows the prompt of the collect
// mode and hands its text to the intake on "添加到列表".
class AddressBox {
 public:
  AddressBox(AddressBoxControl& control, AddressIntake& intake);

  // From the toolbar: a new mode replaces the box text by its prompt; the
  // mode already current leaves the box alone.
  void setCollectMode(CollectMode mode);
  // A blank box that loses focus shows the prompt of the mode.
  void lostFocus();
  // A click into the box removes any of the three prompts.
  void pressed();
  // "添加到列表": the box text as typed becomes the intake's address.
  void addToList(AddressIntake::Completion done = {});

 private:
  AddressBoxControl& m_control;
  AddressIntake& m_intake;
};

}  // namespace tessaly
