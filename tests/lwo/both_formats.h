// Tests of what the two file formats share run once per format:
//   INSTANTIATE_TEST_SUITE_P(, Suite, lwotest::bothFormats, lwotest::FormatName());
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lwo/layout.h"

namespace lwotest {

inline const auto bothFormats = ::testing::Values(lwo::Format::lwo2, lwo::Format::lwo3);

struct FormatName {
  std::string operator()(const ::testing::TestParamInfo<lwo::Format>& info) const {
    return lwo::formatName(info.param);
  }
};

}  // namespace lwotest
