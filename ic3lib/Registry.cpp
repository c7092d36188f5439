// The prover registry: the prover an algorithm name selects.
#include <algorithm>

#include "ic3lib/AbsIC3.h"
#include "ic3lib/Avy.h"
#include "ic3lib/Bmc.h"
#include "ic3lib/IC3.h"
#include "ic3lib/IC3Switch.h"
#include "ic3lib/Itp.h"
#include "ic3lib/ItpDar.h"
#include "ic3lib/ItpSeq.h"
#include "ic3lib/L2S.h"
#include "ic3lib/Param.h"
#include "ic3lib/Prover.h"

namespace zorlic3 {

Prover* zorlic3_make_prover(const std::string& name, const Options& opts, Model* model, int prop) {
  if (name == "ic3") {
    bool safety = model->properties()[static_cast<size_t>(prop)].kind == 0;
    bool unrolled = safety && opts.ic3_unroll_switch != 0 && opts.ic3_unroll != 0;
    // (a search bounded by "-maxdepth" has no bounded search beside it,
    // which would report violations beyond the bound)
    int bmc_share = safety && opts.maxdepth <= 0 ? opts.ic3_bmc_share : 0;
    // (nor a second IC3, whose end of the bound would end the search; one
    // whose cubes keep their literals is a second only beside cores that
    // shrink them)
    bool shrinks = opts.ic3_indgen_core && opts.ic3_indgen_core_shrink;
    int whole_share = safety && opts.maxdepth <= 0 && shrinks ? opts.ic3_whole_cube_share : 0;
    // (and an IC3 on a preprocessed copy only where the caller asked for no
    // preprocessing of its own)
    int simpl_share = safety && opts.maxdepth <= 0 && !opts.preprocesses() ? opts.ic3_simpl_share : 0;
    if (unrolled || whole_share > 0 || bmc_share > 0 || simpl_share > 0)
      return new IC3Switch(opts, model, prop, unrolled, whole_share, bmc_share, simpl_share);
    return new IC3(opts, model, prop);
  }
  if (name == "aic3") return new AbsIC3(opts, model, prop);
  if (name == "bmc") return new BMC(opts, model, prop);
  if (name == "ind") return new KInduction(opts, model, prop);
  if (name == "itp") return new ItpMc(opts, model, prop);
  if (name == "itps") return new ItpSeq(opts, model, prop);
  if (name == "dar") return new ItpDar(opts, model, prop);
  if (name == "avy") return new Avy(opts, model, prop);
  if (name == "paramic3") return new ParamIC3(opts, model, prop);
  if (name == "parambmc") return new ParamBMC(opts, model, prop);
  if (name == "parambmcic3") return new ParamBMCIC3(opts, model, prop);
  if (name == "l2s-paramic3") return new ParamIC3L2S(opts, model, prop);
  const auto& names = zorlic3_algorithm_names();
  if (name.rfind("l2s-", 0) == 0 && name != "l2s-paramic3" &&
      std::find(names.begin(), names.end(), name) != names.end())
    return new L2S(name.substr(4), opts, model, prop);
  if (std::find(names.begin(), names.end(), name) != names.end())
    throw Prover::error("algorithm `" + name + "' is not available in this build");
  return nullptr;
}

}  // namespace zorlic3
