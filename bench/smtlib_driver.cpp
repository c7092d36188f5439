// qsol_smt2 [FILE]: reads an SMT-LIB 2 script from FILE (or the standard
// input) and prints the solver's answers, one per query command, as SMT-LIB
// solvers do. Exits 1 when the file cannot be read.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc > 2) {
        std::cerr << "usage: qsol_smt2 [FILE]\n";
        return 2;
    }
    std::ifstream file;
    if (argc == 2) {
        file.open(argv[1]);
        if (!file) {
            std::cerr << "qsol_smt2: cannot open " << argv[1] << "\n";
            return 1;
        }
    }
    qsol::Configuration config;
    config.model_generation = true;
    qsol::Environment env(config);
    env.get_term_manager().set_no_bool_arguments(false);
    qsol::SmtLib2Script script(env, std::cout);
    script.run(argc == 2 ? static_cast<std::istream &>(file) : std::cin);
    return 0;
}
