# SMT-LIB 2 driver: runs a script file (or standard input) and prints the
# answers as SMT-LIB solvers do.
add_executable(qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/smtlib_driver.cpp)
vantor_target_defaults(qsol_smt2)
target_link_libraries(qsol_smt2 PRIVATE qsol)
