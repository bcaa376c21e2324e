# An optimised build without sanitizers, the release and the package, takes the hardening
# Debian builds its own packages with: fortified C library calls, the stack protector, format
# strings that cannot be made to write, RELRO with immediate binding, and a position
# independent executable. The program handles PINs; a distribution would not ship it with less.
#
# The flags are asked of dpkg-buildflags rather than written out here: they are the words its
# answer with all hardening on has and its answer with all hardening off lacks. So the build
# follows the distribution's choice (a later Debian adds stack clash and control flow
# protection this way) and takes nothing else of its answer (its -O2 and -g would override the
# build type's own).
#
# A Debug build stays as it is: _FORTIFY_SOURCE needs the optimiser, and the sanitizers of the
# test build do their own checking of the same calls.
option(KELVANE_HARDEN "Give optimised builds without sanitizers Debian's hardening flags" ON)

set(optimised_types Release RelWithDebInfo MinSizeRel)
if(NOT KELVANE_HARDEN OR KELVANE_SANITIZE OR NOT CMAKE_BUILD_TYPE IN_LIST optimised_types)
    return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "An optimised build takes its hardening flags from dpkg-buildflags: "
                        "install dpkg-dev, or configure with -DKELVANE_HARDEN=OFF")
endif()

# kelvane_hardening_flags(<FLAGS variable of dpkg-buildflags> <output list>)
function(kelvane_hardening_flags kind output)
    foreach(setting plus minus)
        if(setting STREQUAL "plus")
            set(options "hardening=+all")
        else()
            set(options "hardening=-all")
        endif()
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${options}
                    ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(${setting} UNIX_COMMAND "${answer}")
    endforeach()
    if(minus)
        list(REMOVE_ITEM plus ${minus})
    endif()
    set(${output} ${plus} PARENT_SCOPE)
endfunction()

kelvane_hardening_flags(CPPFLAGS hardening_cppflags)
kelvane_hardening_flags(CFLAGS hardening_cflags)
kelvane_hardening_flags(CXXFLAGS hardening_cxxflags)
kelvane_hardening_flags(LDFLAGS hardening_ldflags)
message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")

add_compile_options(${hardening_cppflags} "$<$<COMPILE_LANGUAGE:C>:${hardening_cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${hardening_cxxflags}>")
add_link_options(${hardening_ldflags})

# Debian's compiler makes position independent executables by itself; asking for them keeps
# the executable one with a compiler that does not.
include(CheckPIESupported)
check_pie_supported()
