// Vantor's layer packages: the base layer's shell and add-ons, the engines
// layer, the safety layer and the command help table.
#include "app/PackageTable.h"

#include "checker/core/cinit/LayerPkgs.h"
#include "checker/shell/Shell.h"
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "engines/shell/test/TestCmd.h"
#include "safety/core/VantorCore.h"
#include "safety/shell/VantorShell.h"

const PellumCoreInitPair Vantor_layer_packages[VANTOR_LAYER_PACKAGES] = {
    {Shell_init, Shell_quit},
    {CoreAddons_init, CoreAddons_quit},
    {Empty_Pkg_init, Empty_Pkg_quit},
    {TestCmd_init, TestCmd_quit},
    {OmbrelCore_init, OmbrelCore_quit},
    {OmbrelShell_init, OmbrelShell_quit},
    {VantorCore_init, VantorCore_quit},
    {VantorShell_init, VantorShell_quit},
    {VantorCmdHelp_init, VantorCmdHelp_quit},
};
