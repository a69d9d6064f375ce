#pragma once
// Names for the cases of a parameterised suite, for INSTANTIATE_TEST_SUITE_P's last argument. Without one,
// Google Test names a case by its bytes or its index, which change from build to build and say nothing in
// "ctest -N" or a filter.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qm::test {

// 'label' with each run of characters other than ASCII letters and digits made one underscore, none at
// either end: "CmdTX, then the peer closes" gives "CmdTX_then_the_peer_closes". Google Test stops the run
// where two cases of a suite end up with the same name, or with none.
inline std::string caseName(std::string_view label)
{
    std::string name;
    bool gap = false;
    for (const char c : label) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!word) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name;
}

// The name generator for case tables whose cases carry their label in 'what'.
struct CaseLabel {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return caseName(info.param.what);
    }
};

} // namespace qm::test
