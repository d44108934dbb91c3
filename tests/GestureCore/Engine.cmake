# Engine tests.
target_sources(gesturecore_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GestureEngineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SlotTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZonesTest.cpp
)

# Counts allocations with its own global operator new, so it runs as a program of its own.
ferlune_add_test(gesturecore_allocation_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineAllocationTest.cpp ${CMAKE_SOURCE_DIR}/tests/Support/AllocationCounter.cpp
    LIBS ferlune_gesturecore
)
