# Sources of the gesture engine and its zones.
target_sources(ferlune_gesturecore PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/EngineEvent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GestureEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Zones.cpp
)
