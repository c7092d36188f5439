# Decision-diagram package: n-queens, relational product, reordering.
vantor_add_bench(dd_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dd_bench.cpp LIBS dd)
