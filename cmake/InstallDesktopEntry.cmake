# Run by `cmake --install`: writes the desktop entry with Exec= naming the installed program by its full path, so
# that menus and launchers find it also where the prefix's bin folder is not on PATH (~/.local/bin before the next
# login). FERLUNE_DATA, FERLUNE_BINDIR and FERLUNE_DATADIR are set by the install rule.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/${FERLUNE_BINDIR}/ferlune")
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
    set(exec "${program}")
else()
    # Quoted as one argument by the Desktop Entry rules, then escaped as every string value is.
    string(REPLACE "\\" "\\\\" quoted "${program}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "`" "\\`" quoted "${quoted}")
    string(REPLACE "$" "\\$" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    set(exec "\"${quoted}\"")
endif()
file(READ "${FERLUNE_DATA}/org.ferlune.Ferlune.desktop" entry)
string(REPLACE "\nExec=ferlune\n" "\nExec=${exec}\n" entry "${entry}")
set(target "$ENV{DESTDIR}${prefix}/${FERLUNE_DATADIR}/applications/org.ferlune.Ferlune.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
