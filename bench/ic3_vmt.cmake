# The transition-system checker driver of the SMT library's IC3 module
# (annotated SMT-LIB 2 in, verdict and witness out).
add_executable(ic3_vmt ${CMAKE_CURRENT_SOURCE_DIR}/ic3_vmt.cpp)
vantor_target_defaults(ic3_vmt)
target_link_libraries(ic3_vmt PRIVATE qsol)
