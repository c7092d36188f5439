# SMT-LIB 2 driver: runs a script file (or standard input) and prints the
# answers as SMT-LIB solvers do.
add_executable(qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/smtlib_driver.cpp)
vantor_target_defaults(qsol_smt2)
target_link_libraries(qsol_smt2 PRIVATE qsol)
# The corpus driver: qsol_smt2 on the problems of ../shared/smtlib (QF_UF by
# default), answers against expected.tsv, times against its z3 column.
add_executable(smtlib_corpus ${CMAKE_CURRENT_SOURCE_DIR}/smtlib_corpus.cpp)
vantor_target_defaults(smtlib_corpus)
add_dependencies(smtlib_corpus qsol_smt2)
target_compile_definitions(smtlib_corpus PRIVATE
  QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>"
  SMTLIB_DIR="${PROJECT_SOURCE_DIR}/../shared/smtlib")
