# Sources of the sound-server volume, display brightness, MPRIS players, media keys and now playing.
target_sources(ferlune_platform PRIVATE
    DisplayBrightness.cpp
    MediaPlayers.cpp
    NowPlaying.cpp
    OutputVolume.cpp
)

if(NOT TARGET PkgConfig::PULSE)
    pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
endif()
target_sources(ferlune_platform_linux PRIVATE
    Linux/LinuxDisplayBrightness.cpp
    Linux/LinuxMediaKeys.cpp
    Linux/LinuxMediaPlayers.cpp
    Linux/MprisBus.cpp
    Linux/MprisNowPlayingSource.cpp
    Linux/PulseOutputVolume.cpp
    Linux/SysfsBrightness.cpp
)
target_link_libraries(ferlune_platform_linux PUBLIC Qt6::DBus PRIVATE PkgConfig::PULSE)

target_sources(ferlune_platform_sim PRIVATE
    Sim/SimDisplayBrightness.cpp
    Sim/SimMediaPlayers.cpp
    Sim/SimNowPlayingSource.cpp
    Sim/SimOutputVolume.cpp
)
