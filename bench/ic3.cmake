# The circuit checker driver of the IC3 library (AIGER in, verdict and witness out).
add_executable(ic3_aiger ${CMAKE_CURRENT_SOURCE_DIR}/ic3_aiger.cpp)
vantor_target_defaults(ic3_aiger)
target_link_libraries(ic3_aiger PRIVATE ic3lib aiger)
