/*
 * Translates between function ids and full names through one table, expanded from the same list as
 * the enum, so that an id's value is also the index of its name.
 */
#include "FunctionIds.h"

#include <array>
#include <cstddef>

namespace sim {
namespace {

// The prefix and the stringised name are adjacent literals that the compiler joins: Login becomes
// "C_Login" at index 18.
constexpr std::array<const char*, static_cast<std::size_t>(FunctionId::Count)> kNames = {
#define SIM_FUNCTION_NAME(name) "C_" #name,
    SIM_PKCS11_FUNCTIONS(SIM_FUNCTION_NAME)
#undef SIM_FUNCTION_NAME
};

} // namespace

const char* FunctionName(FunctionId id)
{
    const auto index = static_cast<std::size_t>(id);
    // FunctionId::Count, or a number cast from beyond it, fails the bound and gets the
    // placeholder, so the result is never null.
    return index < kNames.size() ? kNames[index] : "C_?";
}

std::optional<FunctionId> FindFunction(std::string_view name)
{
    for (std::size_t index = 0; index < kNames.size(); ++index) {
        // Compares the whole text and its case: "Login" without the prefix finds nothing.
        if (name == kNames[index]) {
            return static_cast<FunctionId>(index);
        }
    }
    return std::nullopt;
}

} // namespace sim
