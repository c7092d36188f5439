# Fault trees with the BDD engine: 60 basic events, 43,560 minimal cut sets.
vantor_add_bench(sa_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sa_bench.cpp LIBS safety)
