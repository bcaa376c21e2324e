#pragma once

// Names a parameterised test case after the `name` text of its parameter, so that ctest and
// failure reports show "NoFileAtThePath" instead of "/0".

#include <cctype>
#include <string>

#include <gtest/gtest.h>

struct NameOfCase
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    }
};
