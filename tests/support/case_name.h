#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tessaly::testing_support {

// Names a parameterised case after the `label` field of its parameter, so a
// failure names the row of the table that failed.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    std::string name = param.param.label;
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
  }
};

}  // namespace tessaly::testing_support
