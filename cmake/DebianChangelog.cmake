# Writes the package's changelog from the version history the program carries (CHANGES.txt):
#   cmake -DCHANGES=<CHANGES.txt> -DOUTPUT=<file> -DVERSION=<version> -DDATE=<YYYY-MM-DD>
#         -DMAINTAINER=<name and address> -P DebianChangelog.cmake
# The package is native, so Debian reads this file as its own changelog, in its format: the
# newest version becomes the one dated entry, its items the entry's bullets, dated with the
# release date; the older versions follow unchanged after the format's "Old Changelog:" line,
# as the history has no dates for them.
foreach(argument CHANGES OUTPUT VERSION DATE MAINTAINER)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "DebianChangelog.cmake needs -D${argument}=...")
    endif()
endforeach()

# Worked on as one text: a list of lines would split the lines at their semicolons.
file(READ "${CHANGES}" history)
# The history's own heading (a title and its underline) comes before the first version; each
# version begins with a line that begins with its number.
string(REGEX MATCH "\n[0-9][^\n]*\n" heading "${history}")
string(FIND "${history}" "${heading}" heading_start)
string(STRIP "${heading}" newest)
if(heading_start EQUAL -1 OR NOT newest STREQUAL VERSION)
    message(FATAL_ERROR "The version history does not begin with the version being built, "
                        "${VERSION}: add its changes to ${CHANGES}")
endif()
string(LENGTH "${heading}" heading_length)
math(EXPR items_start "${heading_start} + ${heading_length}")
string(SUBSTRING "${history}" ${items_start} -1 rest)
string(REGEX MATCH "\n[0-9]" next_heading "${rest}")
if(next_heading STREQUAL "")
    set(items "${rest}")
    set(older "")
else()
    string(FIND "${rest}" "${next_heading}" items_end)
    string(SUBSTRING "${rest}" 0 ${items_end} items)
    math(EXPR older_start "${items_end} + 1")
    string(SUBSTRING "${rest}" ${older_start} -1 older)
endif()
# An item begins with "  - " and goes on indented by four blanks; Debian marks an item with an
# asterisk and keeps the indentation.
string(REGEX REPLACE "(^|\n)  - " "\\1  * " items "${items}")
string(STRIP "${items}" items)

# The trailer's date in the form Debian's changelog asks for, at noon of the release day.
execute_process(COMMAND date -u -R -d "${DATE} 12:00"
                OUTPUT_VARIABLE released OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

set(text "kelvane (${VERSION}) unstable; urgency=medium\n\n  ${items}\n\n -- ${MAINTAINER}  ${released}\n")
if(NOT older STREQUAL "")
    string(STRIP "${older}" older)
    string(APPEND text "\nOld Changelog:\n\n${older}\n")
endif()
file(WRITE "${OUTPUT}" "${text}")
