# Installs the build into a fresh prefix, as a user does with `cmake --install build --prefix ~/.local`, and checks
# what lands there. Run as: cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -P InstallLayout.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(problems "")
foreach(file bin/ferlune bin/ferlune-tool share/applications/org.ferlune.Ferlune.desktop
             share/icons/hicolor/scalable/apps/org.ferlune.Ferlune.svg)
    if(NOT EXISTS "${PREFIX}/${file}")
        string(APPEND problems "missing: ${file}\n")
    endif()
endforeach()

# The installed program runs from there (it needs no display to answer --version).
execute_process(COMMAND "${PREFIX}/bin/ferlune" --version RESULT_VARIABLE failed OUTPUT_VARIABLE version)
if(failed OR NOT version MATCHES "^ferlune ")
    string(APPEND problems "the installed program does not run: ${failed} ${version}\n")
endif()

# Installed without debug information, as the build's own copies keep it.
find_program(READELF readelf)
if(READELF)
    foreach(program ferlune ferlune-tool)
        execute_process(COMMAND "${READELF}" -S -W "${PREFIX}/bin/${program}" OUTPUT_VARIABLE sections)
        if(sections MATCHES "\\.debug_info" OR sections MATCHES "\\.symtab")
            string(APPEND problems "bin/${program} is installed with its debug information or symbol table\n")
        endif()
    endforeach()
else()
    string(APPEND problems "readelf is missing: cannot check that the programs are installed stripped\n")
endif()

# The menu entry starts the installed program and shows the installed icon.
file(READ "${PREFIX}/share/applications/org.ferlune.Ferlune.desktop" entry)
if(NOT entry MATCHES "\nExec=${PREFIX}/bin/ferlune\n")
    string(APPEND problems "the desktop entry does not start ${PREFIX}/bin/ferlune:\n${entry}\n")
endif()
if(NOT entry MATCHES "\nIcon=org.ferlune.Ferlune\n")
    string(APPEND problems "the desktop entry does not name the installed icon:\n${entry}\n")
endif()
file(READ "${PREFIX}/share/icons/hicolor/scalable/apps/org.ferlune.Ferlune.svg" icon)
if(NOT icon MATCHES "^<svg ")
    string(APPEND problems "the icon is not an SVG drawing\n")
endif()

# The user's own install never touches the system; the one root step, the uinput rule, is a component of its own.
# Installed into a staging folder (DESTDIR), it lands where udev reads local rules and asks udev for nothing.
file(GLOB_RECURSE stray "${PREFIX}/*.rules")
if(stray)
    string(APPEND problems "the default install puts udev rules in the prefix: ${stray}\n")
endif()
set(staging "${PREFIX}-staging")
file(REMOVE_RECURSE "${staging}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${staging}" "${CMAKE_COMMAND}" --install "${BUILD}"
                        --component uinput-access
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB_RECURSE rules "${staging}/*")
if(failed OR NOT rules MATCHES "/udev/rules.d/70-ferlune-uinput.rules$" OR out MATCHES "udevadm|reload")
    string(APPEND problems "the uinput-access component installs ${rules} (${failed}):\n${out}\n")
else()
    file(READ "${rules}" rule)
    if(NOT rule MATCHES "KERNEL==\"uinput\"[^\n]*TAG\\+=\"uaccess\"")
        string(APPEND problems "the uinput rule gives the seat's user no access:\n${rule}\n")
    endif()
endif()
file(REMOVE_RECURSE "${staging}")

file(REMOVE_RECURSE "${PREFIX}")
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
