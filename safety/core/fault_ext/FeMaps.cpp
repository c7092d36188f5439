// Loading a fault-extension document into FeMaps, its queries and its debug
// listing.
//
// Effects are grouped by "binds" and inputs by "value" within one fault
// model; connected events are grouped per module by bound symbol and, under
// each symbol, by fault model.
#include "safety/core/fault_ext/FeMaps.h"

#include <algorithm>
#include <map>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "safety/core/fault_ext/FeNames.h"
#include "safety/core/fault_ext/FeXml.h"

namespace {

// The probability text of a fault mode or a common cause: "0" when the
// attribute is absent or empty (both mean 0), so that the task file written
// from the document holds a number.
std::string probability_text(xmlNodePtr element) {
  const std::string text = FeXml_has_prop(element, "probability") ? FeXml_get_prop(element, "probability") : "";
  return text.empty() ? "0" : text;
}

// Fills an empty FeMaps from its XML document in one call of load(). Names go through intern(),
// and the rest of the code compares them by pointer, so a name from another string manager would
// not match. The records keep pointers to the XML elements they came from, which ties them to the
// life of the document.
class Loader {
public:
  Loader(FeMaps *maps, bool verbose) : maps_(maps), verbose_(verbose) {}

  string_ptr intern(const std::string &text) {
    return UStringMgr_find_string(maps_->strings, text.c_str());
  }
  string_ptr prop(xmlNodePtr e, const char *name) { return intern(FeXml_get_prop(e, name)); }
  // An element without patterns gives an empty list, which the debug listing shows as '*' or
  // "all".
  std::vector<std::string> patterns(xmlNodePtr e) {
    std::vector<std::string> out;
    for (xmlNodePtr p : FeXml_path(e, {"instances", "pat"}))
      out.push_back(FeXml_node_text(p));
    return out;
  }

  void load() {
    // A document without a root element leaves the maps empty.
    xmlNodePtr root = xmlDocGetRootElement(maps_->doc);
    if (root == nullptr)
      return;
    for (xmlNodePtr nce : FeXml_path(root, {"extensions", "nominal_component_extensions"}))
      load_component(nce);
    // This pass must wait until all components are loaded. Connected events keep plain pointers to
    // fault models, and a later extension of the same module replaces the earlier one together
    // with its fault models, which would leave those pointers dangling.
    for (string_ptr module : maps_->module_names)
      load_connected(module);
    for (xmlNodePtr cause : FeXml_path(root, {"common_causes", "cause"}))
      load_cause(cause);
  }

private:
  void load_component(xmlNodePtr nce) {
    auto ext = std::make_unique<FeComponentExt>();
    ext->element = nce;
    ext->module = prop(nce, "module");
    for (xmlNodePtr fm : FeXml_path(nce, {"fault_models", "fault_model"}))
      ext->fault_models.push_back(load_fault_model(fm));
    // The test has to come before the insertion below. When a module is extended twice, the last
    // extension replaces the first as a whole (their fault models are not merged), while the name
    // keeps its first position and is listed once.
    if (maps_->components.count(ext->module) == 0)
      maps_->module_names.push_back(ext->module);
    maps_->components[ext->module] = std::move(ext);
  }

  // Reads the modes in document order and merges what they share: outputs with the same "binds"
  // become one effect, inputs with the same "value" become one input. Input names are built only
  // after the last mode, because they depend on the reads of all modes.
  std::unique_ptr<FeFaultModel> load_fault_model(xmlNodePtr element) {
    auto fm = std::make_unique<FeFaultModel>();
    fm->element = element;
    fm->name = prop(element, "name");
    fm->patterns = patterns(element);
    // These two indexes are needed only while loading. They point at objects owned by fm->effects
    // and fm->inputs; since those vectors hold unique_ptrs, the objects stay in place when the
    // vectors grow. The vectors keep the order of first appearance, which the pointer-keyed
    // indexes do not.
    std::map<string_ptr, FeEffect *> effects;
    std::map<string_ptr, FeInput *> inputs;
    for (xmlNodePtr mode : FeXml_path(element, {"fault_modes", "fault_mode"})) {
      if (verbose_) {
        StreamMgr_print_output(
            maps_->streams, "FE: Loaded EM '%s'\n",
            FeXml_get_prop(FeXml_first(mode, {"effects_model"}), "name").c_str());
      }
      FeFaultMode m;
      m.element = mode;
      m.name = prop(mode, "name");
      m.probability = probability_text(mode);
      for (xmlNodePtr out : FeXml_path(mode, {"effects_model", "values", "output"})) {
        string_ptr binds = prop(out, "binds");
        // A reference to the index slot: it is null on first use, and assigning effect below fills
        // the slot for the outputs that follow.
        FeEffect *&effect = effects[binds];
        if (effect == nullptr) {
          auto e = std::make_unique<FeEffect>();
          e->element = out;
          e->binds = binds;
          // Dots become hashes so that the bound path fits in one name: binds "a.b" gives
          // "a#b__#read" and "a#b__#write".
          const std::string b = fe_dots_to_hashes(UString_get_text(binds));
          e->read_name = intern(b + "__#read");
          e->write_name = intern(b + "__#write");
          // The type and the element come from the first output with this "binds"; later ones,
          // also in other modes, only add an assignment.
          e->type = prop(out, "type");
          effect = e.get();
          fm->effects.push_back(std::move(e));
        }
        // Each output adds one entry, even when several modes write the same symbol, so an effect
        // can tell which mode reads and writes what.
        effect->assignments.push_back(
            {mode, m.name, m.probability, prop(out, "reads"), prop(out, "writes")});
      }
      // Both kinds of input share one index, so a value used by an effects model and by a local
      // dynamics model yields a single input with two lists of reads.
      auto add_input = [&](xmlNodePtr in, bool effects_model) {
        string_ptr value = prop(in, "value");
        FeInput *&input = inputs[value];
        if (input == nullptr) {
          auto i = std::make_unique<FeInput>();
          // The element is set only when the value is first met in an effects model. If a local
          // dynamics model introduces it, the element stays null, even if an effects model uses
          // the value later.
          i->element = effects_model ? in : nullptr;
          i->value = value;
          input = i.get();
          fm->inputs.push_back(std::move(i));
        }
        FeInputRead r{mode, m.name, m.probability, prop(in, "reads")};
        (effects_model ? input->effects_reads : input->local_reads).push_back(r);
      };
      for (xmlNodePtr in : FeXml_path(mode, {"effects_model", "values", "input"}))
        add_input(in, true);
      for (xmlNodePtr in : FeXml_path(mode, {"local_dynamics_model", "values", "input"}))
        add_input(in, false);
      // A mode gets its entry here even when it has no events, so mode_events runs parallel to
      // modes. It is filled before m is moved away below.
      fm->mode_events.push_back({mode, m.name, m.probability,
                                 FeXml_path(mode, {"local_dynamics_model", "events", "event"})});
      fm->modes.push_back(std::move(m));
    }
    // Builds each input's name from the distinct symbols read for it, effects reads first, then
    // its position from 1. For the first input, reads "in", "in" and "x.y" give "inx.y_#1" and,
    // after the dots are replaced, "inx#y_#1". The position keeps two inputs apart when they read
    // the same symbols: "in_#1" and "in_#2".
    unsigned position = 0;
    for (auto &input : fm->inputs) {
      std::vector<string_ptr> seen;
      std::string name;
      auto take = [&](const std::vector<FeInputRead> &reads) {
        for (const FeInputRead &r : reads) {
          // Interned names allow this comparison by pointer. The linear search keeps the order of
          // first appearance, on which the generated name depends.
          if (std::find(seen.begin(), seen.end(), r.reads) != seen.end())
            continue;
          seen.push_back(r.reads);
          name += UString_get_text(r.reads);
        }
      };
      // Both calls share seen, so a symbol read by the effects model and by the local dynamics
      // model enters the name once.
      take(input->effects_reads);
      take(input->local_reads);
      name += "_#" + std::to_string(++position);
      input->name = intern(fe_dots_to_hashes(name));
    }
    fm->global_events = FeXml_path(element, {"global_dynamics_model", "events", "event"});
    return fm;
  }

  // The connected event of (symbol, fault model), made on first use; null
  // for an event that is not connected.
  FeConnectedEvent *add_connected_event(FeConnectedEvents *ce, const FeFaultModel *fm,
                                        xmlNodePtr event) {
    // Tested before anything is created, so a symbol with only unconnected events gets no binding.
    if (!fe_event_is_connected(event))
      return nullptr;
    string_ptr binds = prop(event, "binds");
    FeEventBinding *binding = nullptr;
    for (auto &b : ce->bindings)
      if (b->binds == binds)
        binding = b.get();
    if (binding == nullptr) {
      ce->bindings.push_back(std::make_unique<FeEventBinding>());
      binding = ce->bindings.back().get();
      binding->binds = binds;
    }
    // Fault models are told apart by address, not by name, so two of them with equal names keep
    // separate events.
    for (auto &e : binding->events)
      if (e->fault_model == fm)
        return e.get();
    auto e = std::make_unique<FeConnectedEvent>();
    e->fault_model_element = fm->element;
    e->fault_model = fm;
    // The name depends on the bound symbol alone: for binds "a.b" it is "a#b#event" in every fault
    // model that binds it.
    e->input_name = intern(fe_dots_to_hashes(std::string(UString_get_text(binds)) + "#event"));
    binding->events.push_back(std::move(e));
    // e is empty after the move, so the pointer is taken from the vector; it stays valid when more
    // events are added, as the vector owns them through unique_ptr.
    return binding->events.back().get();
  }

  // Local events of all modes come first, then the global events of the same fault model. Those
  // bound to the same symbol meet in one connected event, which keeps them in two lists.
  void load_connected(string_ptr module) {
    auto ce = std::make_unique<FeConnectedEvents>();
    ce->module = module;
    for (auto &fm : maps_->components[module]->fault_models) {
      for (const FeModeEvents &me : fm->mode_events)
        for (xmlNodePtr ev : me.events)
          if (FeConnectedEvent *c = add_connected_event(ce.get(), fm.get(), ev))
            c->local_events.push_back({me.fm_element, me.fm_name, me.probability, ev});
      for (xmlNodePtr ev : fm->global_events)
        if (FeConnectedEvent *c = add_connected_event(ce.get(), fm.get(), ev))
          c->global_events.push_back(ev);
    }
    // Stored even when no event is connected. FeMaps_print relies on this, as it dereferences the
    // entry of every module name.
    maps_->connected[module] = std::move(ce);
  }

  // Causes follow the same rule as components: a repeated name replaces the earlier cause entirely
  // and keeps its place in cause_names.
  void load_cause(xmlNodePtr element) {
    auto cause = std::make_unique<FeCommonCause>();
    cause->element = element;
    cause->name = prop(element, "name");
    cause->probability = probability_text(element);
    for (xmlNodePtr ccm : FeXml_path(element, {"cc_module"})) {
      FeCcModule module;
      module.element = ccm;
      module.name = prop(ccm, "name");
      module.patterns = patterns(ccm);
      for (xmlNodePtr mode : FeXml_path(ccm, {"cc_mode"})) {
        FeCcMode m;
        m.element = mode;
        // Each mode carries its module's name, so it can be used without the enclosing module.
        m.module = module.name;
        m.slice = prop(mode, "slice");
        m.mode = prop(mode, "mode");
        // Bounds that are absent or not integers stay -1: the semantic
        // checks report them as an invalid interval.
        xmlNodePtr range = FeXml_first(mode, {"cc_range"});
        // The two bounds are parsed independently, and v is copied only after a successful parse.
        // With low="2" and high="x" the result is 2 .. -1; the 2 left in v does not leak into
        // high.
        if (range != nullptr) {
          int v = 0;
          if (FeXml_has_prop(range, "low") &&
              Utils_parse_int(FeXml_get_prop(range, "low").c_str(), &v) == 0)
            m.low = v;
          if (FeXml_has_prop(range, "high") &&
              Utils_parse_int(FeXml_get_prop(range, "high").c_str(), &v) == 0)
            m.high = v;
        }
        module.modes.push_back(m);
      }
      cause->modules.push_back(std::move(module));
    }
    if (maps_->causes.count(cause->name) == 0)
      maps_->cause_names.push_back(cause->name);
    maps_->causes[cause->name] = std::move(cause);
  }

  FeMaps *maps_;
  bool verbose_;
};

// Passing a null pointer to %s is undefined, so an unset name prints as empty text.
const char *T(string_ptr s) { return s != nullptr ? UString_get_text(s) : ""; }

// Prints the attributes in document order as "name=value ", with a trailing space. libxml2 stores
// names as unsigned characters, hence the cast.
void print_attributes(OStream *out, xmlNodePtr element) {
  for (xmlAttrPtr a = element->properties; a != nullptr; a = a->next) {
    const char *name = reinterpret_cast<const char *>(a->name);
    OStream_printf(out, "%s=%s ", name, FeXml_get_prop(element, name).c_str());
  }
}

// Takes the "name" attribute from the given child of a fault mode element. The listing fetches it
// from the XML because the loaded records do not keep it.
std::string model_name(xmlNodePtr fm_element, const char *child) {
  return FeXml_get_prop(FeXml_first(fm_element, {child}), "name");
}

constexpr char kDashes[] = "------------------------------------------\n";

// Lists the records in the order in which they were loaded. Events are kept as XML elements only,
// so they are printed attribute by attribute.
void print_fault_model(OStream *out, const FeFaultModel &fm) {
  OStream_printf(out, "  FM: %s\n", T(fm.name));
  OStream_printf(out, "    Instances: ");
  if (fm.patterns.empty())
    OStream_printf(out, "NULL ('*')");
  for (const std::string &p : fm.patterns)
    OStream_printf(out, "%s ", p.c_str());
  OStream_printf(out, "\n");
  for (const auto &e : fm.effects) {
    OStream_printf(out, "    asf NC name: %s\n", T(e->binds));
    OStream_printf(out, "    asf FM's input: %s\n", T(e->read_name));
    OStream_printf(out, "    asf FM's ov name: %s\n", T(e->write_name));
    OStream_printf(out, "    asf FM's ov type: %s\n", T(e->type));
    for (const FeEffectAssignment &a : e->assignments) {
      OStream_printf(out, "      fm name: %s\n", T(a.fm_name));
      OStream_printf(out, "      fm (EM) name: %s\n",
                     model_name(a.fm_element, "effects_model").c_str());
      OStream_printf(out, "      fm out read: %s\n", T(a.reads));
      OStream_printf(out, "      fm out write: %s\n", T(a.writes));
      OStream_printf(out, "\n");
    }
  }
  for (const auto &in : fm.inputs) {
    OStream_printf(out, "    input in FM: %s\n", T(in->name));
    OStream_printf(out, "    value in NC: %s\n", T(in->value));
    for (const FeInputRead &r : in->effects_reads) {
      OStream_printf(out, "      fm name: %s\n", T(r.fm_name));
      OStream_printf(out, "      fm (EM) name: %s\n",
                     model_name(r.fm_element, "effects_model").c_str());
      OStream_printf(out, "      fm (EM) read: %s\n", T(r.reads));
      OStream_printf(out, "\n");
    }
    for (const FeInputRead &r : in->local_reads) {
      OStream_printf(out, "      fm name: %s\n", T(r.fm_name));
      OStream_printf(out, "      fm (LDM) name: %s\n",
                     model_name(r.fm_element, "local_dynamics_model").c_str());
      OStream_printf(out, "      fm (LDM) read: %s\n", T(r.reads));
      OStream_printf(out, "\n");
    }
  }
  for (const FeModeEvents &me : fm.mode_events) {
    OStream_printf(out, "    fm events in: %s\n", T(me.fm_name));
    OStream_printf(out, "    fm (LDM) events in: %s\n",
                   model_name(me.fm_element, "local_dynamics_model").c_str());
    for (xmlNodePtr ev : me.events) {
      OStream_printf(out, "      fm (LDM) event: ");
      print_attributes(out, ev);
      OStream_printf(out, "\n");
    }
  }
  OStream_printf(out, "\n");
  OStream_printf(out, "    FM GDM events\n");
  for (xmlNodePtr ev : fm.global_events) {
    OStream_printf(out, "      GDM event: ");
    print_attributes(out, ev);
    OStream_printf(out, "\n");
  }
  OStream_printf(out, "%s", kDashes);
}

// Follows the nesting of the data: bound symbol, then fault model, then its local and global
// events. It reads names through e->fault_model, so the component that owns the fault models must
// still be in the maps.
void print_connected(OStream *out, const FeConnectedEvents &ce) {
  OStream_printf(out, "NC: %s\n", T(ce.module));
  for (const auto &b : ce.bindings) {
    OStream_printf(out, "  ce: %s\n", T(b->binds));
    for (const auto &e : b->events) {
      OStream_printf(out, "    FM: %s\n", T(e->fault_model->name));
      OStream_printf(out, "    input: %s\n", T(e->input_name));
      for (const FeLocalEvent &le : e->local_events) {
        OStream_printf(out, "      fm: %s\n", T(le.fm_name));
        OStream_printf(out, "      fm (LDM): %s\n",
                       model_name(le.fm_element, "local_dynamics_model").c_str());
        OStream_printf(out, "      LDM event: ");
        print_attributes(out, le.event);
        OStream_printf(out, "\n");
      }
      for (xmlNodePtr ev : e->global_events) {
        OStream_printf(out, "      GDM event: ");
        print_attributes(out, ev);
        OStream_printf(out, "\n");
      }
    }
  }
}

} // namespace

// The maps own the document. Every element pointer handed out by the records ends with it, so none
// may be used after the maps are destroyed.
FeMaps::~FeMaps() { FeXml_free_doc(doc); }

// The returned maps free doc when destroyed, so the caller must not free it as well. Without
// options loading is quiet; the messages start at verbose level 2. Release the result with
// FeMaps_destroy.
FeMaps *FeMaps_create(xmlDocPtr doc, UStringMgr *strings, StreamMgr *streams, OptsHandler *opts) {
  auto *maps = new FeMaps(doc, strings, streams);
  const bool verbose =
      opts != nullptr && OptsHandler_get_int_option_value(opts, OPT_VERBOSE_LEVEL) > 1;
  Loader(maps, verbose).load();
  return maps;
}

void FeMaps_destroy(FeMaps *self) { delete self; }

// The text is interned first, since the table is keyed by interned pointer. Null means that the
// module is not extended; the maps keep ownership of the result.
FeComponentExt *FeMaps_get_component_ext(FeMaps *self, const char *module) {
  auto it = self->components.find(UStringMgr_find_string(self->strings, module));
  return it != self->components.end() ? it->second.get() : nullptr;
}

FeConnectedEvents *FeMaps_get_connected_events(FeMaps *self, const char *module) {
  auto it = self->connected.find(UStringMgr_find_string(self->strings, module));
  return it != self->connected.end() ? it->second.get() : nullptr;
}

FeCommonCause *FeMaps_get_common_cause(FeMaps *self, const char *cause) {
  auto it = self->causes.find(UStringMgr_find_string(self->strings, cause));
  return it != self->causes.end() ? it->second.get() : nullptr;
}

// A null ext is accepted, so the result of FeMaps_get_component_ext can be passed on without a
// test. If names repeat within a component, the first fault model wins.
FeFaultModel *FeMaps_find_fault_model(FeMaps *self, FeComponentExt *ext, const char *name) {
  if (ext == nullptr)
    return nullptr;
  string_ptr n = UStringMgr_find_string(self->strings, name);
  for (auto &fm : ext->fault_models)
    if (fm->name == n)
      return fm.get();
  return nullptr;
}

// The comparison is by pointer, so name must be interned by the string manager the maps were
// loaded with. The result points into the modes vector and would be invalidated if that vector
// grew.
FeFaultMode *FeFaultModel_find_fault_mode(FeFaultModel *fm, string_ptr name) {
  for (FeFaultMode &m : fm->modes)
    if (m.name == name)
      return &m;
  return nullptr;
}

// Goes through module_names and cause_names instead of the tables, because these keep the order of
// the document, while the tables are keyed by pointer. The lookups with [] find an entry for each
// name, as loading adds names and entries together.
void FeMaps_print(FeMaps *self, OStream *out) {
  for (string_ptr module : self->module_names) {
    const FeComponentExt &ext = *self->components[module];
    OStream_printf(out, "NC: %s\n", T(module));
    for (const auto &fm : ext.fault_models)
      print_fault_model(out, *fm);
    OStream_printf(out, "%s", kDashes);
    print_connected(out, *self->connected[module]);
  }
  OStream_printf(out, "%s", kDashes);
  OStream_printf(out, "Common Causes\n");
  for (string_ptr name : self->cause_names) {
    const FeCommonCause &cause = *self->causes[name];
    OStream_printf(out, "  CC name: '%s'\n", T(name));
    OStream_printf(out, "  CC modules:\n");
    for (const FeCcModule &m : cause.modules) {
      OStream_printf(out, "    Module name: '%s'\n", T(m.name));
      if (!m.patterns.empty()) {
        OStream_printf(out, "    Module instances (%d):\n", static_cast<int>(m.patterns.size()));
        for (const std::string &p : m.patterns)
          OStream_printf(out, "       %s\n", p.c_str());
      } else {
        OStream_printf(out, "    Module instances: all\n");
      }
      OStream_printf(out, "    Module modes (%d):\n", static_cast<int>(m.modes.size()));
      for (const FeCcMode &mode : m.modes) {
        OStream_printf(out, "       Module name: '%s'\n", T(mode.module));
        OStream_printf(out, "       Mode slice: '%s'\n", T(mode.slice));
        OStream_printf(out, "       Mode name: '%s'\n", T(mode.mode));
        OStream_printf(out, "       Mode bound: %d .. %d\n", mode.low, mode.high);
      }
    }
  }
}

// Returns null when no maps are registered in the environment, so callers can use it to test
// whether a document is loaded.
FeMaps *FeMaps_get_loaded(PellumEnv *env) {
  return PellumEnv_has_value(env, FE_ENV_MAPS)
             ? static_cast<FeMaps *>(PellumEnv_get_value(env, FE_ENV_MAPS))
             : nullptr;
}

namespace {

// Keeps the relative order of the instances and tests each one against the whole pattern list.
// Fault models and cc modules both select through it, so patterns mean the same in both.
std::vector<HrcNode *> filter(PellumEnv *env, const std::vector<std::string> &patterns,
                              const std::vector<HrcNode *> &instances) {
  std::vector<HrcNode *> out;
  for (HrcNode *n : instances)
    if (fe_instance_selected(env, n, patterns))
      out.push_back(n);
  return out;
}

} // namespace

std::vector<HrcNode *> FeFaultModel_filter_instances(PellumEnv *env, const FeFaultModel *fm,
                                                     const std::vector<HrcNode *> &instances) {
  return filter(env, fm->patterns, instances);
}

std::vector<HrcNode *> fe_filter_instances(PellumEnv *env, const FeCcModule *cc_module,
                                           const std::vector<HrcNode *> &instances) {
  return filter(env, cc_module->patterns, instances);
}

// Letter case is ignored, so "YES" counts as connected; any other value, such as "true", does not.
bool fe_event_is_connected(xmlNodePtr event) {
  return Utils_strcasecmp(FeXml_get_prop(event, "connected").c_str(), "yes") == 0;
}

// Replaces every dot and leaves other characters alone: "a.b.c" becomes "a#b#c". Names built
// elsewhere for the same symbol must use the same mapping to match.
std::string fe_dots_to_hashes(const std::string &text) {
  std::string s = text;
  std::replace(s.begin(), s.end(), '.', '#');
  return s;
}
