# Tests of queues, capabilities, keyboard backlight and touch input.
ferlune_add_test(platform_input_tests
    SOURCES
        KeyboardBacklightTest.cpp
        MainQueueTest.cpp
        PublishedTest.cpp
        SerialQueueTest.cpp
        TouchInputTest.cpp
        Linux/EvdevDeviceDescriptionTest.cpp
        Linux/EvdevFrameAssemblerTest.cpp
    LIBS ferlune_platform_linux ferlune_platform_sim
)
