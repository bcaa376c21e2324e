# cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P EmbedFile.cmake
# Writes a C++ source defining `const std::span<const unsigned char> embedded::<name>` over
# the bytes of the input file, so the file's contents are part of the executable.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable in a diff or a debugger.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${name}; edit the image file, not this.
#include <cstddef>
#include <span>

namespace embedded {
namespace {
const unsigned char bytes[${size}] = {
    ${bytes}
};
} // namespace
extern const std::span<const unsigned char> ${SYMBOL}{bytes, ${size}};
} // namespace embedded
")
# Rewriting an unchanged source would rebuild it for nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
