# Writing flat models of generated models and booleanizing word circuits.
vantor_add_bench(writers_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/writers_bench.cpp LIBS checker)
