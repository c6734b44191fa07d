#pragma once
// The cases of a parameterised test are structs whose first member is their `name`: GoogleTest prints
// a case by its name in failure messages (bring PrintTo into the test's namespace with
// `using testsupport::PrintTo;`) and names each instance by it (testsupport::CaseName{} as the last
// argument of INSTANTIATE_TEST_SUITE_P).

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testsupport {

template <class Case>
requires requires(const Case& c) {
    std::string(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

} // namespace testsupport
