# Diagnosability: twin plant of a 30-state-bit model with 10 observables,
# built and checked with the BDD reachability check.
vantor_add_bench(diag_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diag_bench.cpp LIBS safety)
