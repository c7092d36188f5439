# The fault-tree engines side by side: a driver that writes random trees of
# FaultTreeCorpus.h (frozen, permanent and history= variants) and runs every
# fault-tree engine of the vantor binary on them against the BDD engine.
add_executable(ft_engines ${CMAKE_CURRENT_SOURCE_DIR}/ft_engines.cpp)
vantor_target_defaults(ft_engines)
add_dependencies(ft_engines vantor)
target_compile_definitions(ft_engines PRIVATE VANTOR_BINARY="$<TARGET_FILE:vantor>")
