# SMT library: random QF_BVFP scripts under the lazy bit-vector solver with
# the floating-point solver in each mode, and with interpolation on.
vantor_add_bench(bvfp_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bvfp_bench.cpp LIBS qsol)
target_compile_definitions(bvfp_bench PRIVATE BVFP_DIR="${CMAKE_CURRENT_SOURCE_DIR}/bvfp")
