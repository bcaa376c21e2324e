#include "DemoState.h"

namespace sim {

std::string_view DemoStateText()
{
    // Written at build time by demo/DemoCardGenerator.cpp, certificates included.
    static constexpr char kText[] =
#include "DemoStateText.inc"
        ;
    return kText;
}

} // namespace sim
