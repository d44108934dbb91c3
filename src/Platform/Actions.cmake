# Sources of the action runner and the desktop state the coordinator reads (front application, keyboard and
# pointer state, sleep and session, desktops).
target_sources(ferlune_platform PRIVATE
    ActionRunner.cpp
)

target_sources(ferlune_platform_linux PRIVATE
    Linux/DesktopEntryIndex.cpp
    Linux/LogindSessionEvents.cpp
    Linux/X11Desktops.cpp
    Linux/X11FrontApplication.cpp
    Linux/X11InputState.cpp
)
