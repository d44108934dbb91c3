# Sources of queues, capabilities, keyboard backlight and touch input.
target_sources(ferlune_platform PRIVATE
    KeyboardBacklight.cpp
    MainQueue.cpp
    SerialQueue.cpp
    TouchInput.cpp
)

pkg_check_modules(FERLUNE_INPUT_DEPS REQUIRED IMPORTED_TARGET libevdev libudev x11 xi yaml-cpp)
target_sources(ferlune_platform_linux PRIVATE
    Linux/EvdevDeviceDescription.cpp
    Linux/EvdevFrameAssembler.cpp
    Linux/EvdevRecording.cpp
    Linux/EvdevTouchSource.cpp
    Linux/LinuxCapabilities.cpp
    Linux/LogindSessionBrightness.cpp
    Linux/SysfsKeyboardBacklight.cpp
)
target_link_libraries(ferlune_platform_linux PRIVATE PkgConfig::FERLUNE_INPUT_DEPS Qt6::DBus)

target_sources(ferlune_platform_sim PRIVATE
    Sim/SimKeyboardBacklight.cpp
    Sim/SimTouchSource.cpp
)
