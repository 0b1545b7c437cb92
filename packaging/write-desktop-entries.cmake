# Run by `cmake --install`: writes the desktop entries with the full
# paths of this installation. Expects SUITE_INSTALL_BIN and SUITE_DESKTOP_SOURCE.

# A string value of a desktop entry: backslashes escaped.
function(desktop_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The Exec value: the program between quotes, with the characters that are
# special inside them escaped, then escaped again as a string; % doubled.
function(desktop_exec out program)
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${program}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    desktop_string(quoted "\"${quoted}\"")
    set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(icons "${prefix}/share/icons/hicolor")
set(entries
    notako NOTAKO "${icons}/256x256/apps/notako.png"
    tobiran TOBIRAN "${icons}/scalable/apps/tobiran.svg"
    miharico MIHARICO "${icons}/scalable/apps/miharico.svg"
    kumorin KUMORIN.exe "${icons}/scalable/apps/kumorin.svg")
while(entries)
    list(POP_FRONT entries name program icon)
    set(path "${prefix}/${SUITE_INSTALL_BIN}/${program}")
    desktop_exec(EXEC "${path}")
    desktop_string(TRYEXEC "${path}")
    desktop_string(ICON "${icon}")
    set(target "$ENV{DESTDIR}${prefix}/share/applications/${name}.desktop")
    message(STATUS "Installing: ${target}")
    configure_file("${SUITE_DESKTOP_SOURCE}/${name}.desktop.in" "${target}" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endwhile()
