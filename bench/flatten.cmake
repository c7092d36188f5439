# Flattening of generated models with many module instances.
vantor_add_bench(flatten_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/flatten_bench.cpp LIBS checker)
