// Drosk change lists and the root change of the Plenix driver.
//
// The document's layout is fixed: one element per line, contents framed by
// one space, one to four spaces of indentation. Texts are escaped as they
// are written (port names may be expressions such as "a < 2 & b").
#include "safety/core/drosk/droskChanges.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/drosk/droskStore.h"
#include "safety/core/synth/specfiles/SpecFiles.h"
#include "safety/core/synth/synth.h"

namespace {

// Keeps lists of Drosk changes, prints them as XML and builds the root change for the Plenix
// driver. The builder first derives the root's name from the model hierarchy, then makes a root
// implementation that holds the FDIR, connects its ports and puts it on the caller's list. The
// environment carries the shared state: the change list under one key and the pending connections
// under another, so the pending ones must be stored before the root change is built. The dump
// command later reads the list back from the environment and prints it.
std::string esc(const std::string& text) { return spec_escape_xml(text); }

// An empty sub stands for a port of the changed implementation itself, so the port is written
// alone. Otherwise the two are joined by a dot: sub "myfdir" and port "a_b" give myfdir.a_b.
void print_end(std::FILE* out, const char* tag, const std::string& sub, const std::string& port) {
  if (sub.empty()) {
    std::fprintf(out, "   <%s> %s </%s>\n", tag, esc(port).c_str(), tag);
  } else {
    std::fprintf(out, "   <%s> %s.%s </%s>\n", tag, esc(sub).c_str(), esc(port).c_str(), tag);
  }
}

void print_change(const DroskChange* change, std::FILE* out) {
  DroskComponentImp* imp = change->imp;
  std::fprintf(out, " <DroskChange>\n");
  std::fprintf(out, "  <implementation> %s </implementation>\n", esc(drosk_component_imp_get_full_name(imp)).c_str());
  // A section without entries is left out altogether, so a change with neither subcomponents nor
  // connections prints its name alone.
  if (!imp->subcomponents.empty()) {
    std::fprintf(out, "  <subcomponents>\n");
    for (const auto& [name, sub] : imp->subcomponents) {
      std::fprintf(out, "   <subcomponent>\n");
      std::fprintf(out, "    <name> %s </name>\n", esc(name).c_str());
      std::fprintf(out, "    <type> %s </type>\n", esc(sub->type->name).c_str());
      std::fprintf(out, "   </subcomponent>\n");
    }
    std::fprintf(out, "  </subcomponents>\n");
  }
  if (!imp->connections.empty()) {
    std::fprintf(out, "  <connections>\n");
    for (const DroskConnection* c : imp->connections) {
      // Kind 1 marks an event connection; any other kind, such as the 0 used for observables, is
      // written as event "false".
      std::fprintf(out, "   <connection passive=\"%s\" event=\"%s\">\n", c->passive ? "true" : "false",
                   c->kind == 1 ? "true" : "false");
      print_end(out, "src", c->source_sub, c->source_port);
      print_end(out, "dst", c->target_sub, c->target_port);
      std::fprintf(out, "   </connection>\n");
    }
    std::fprintf(out, "  </connections>\n");
  }
  std::fprintf(out, " </DroskChange>\n");
}

// Depth-first search that tests a node before its children and stops at the first match. A node
// without an instance name cannot match, but its children are still searched. Names are compared
// as printed text.
HrcNode* find_instance(PellumEnv* env, HrcNode* node, const std::string& name) {
  Node* instance = HrcNode_get_instance_name(node);
  if (instance != nullptr && synth_sprint(env, instance) == name) return node;
  LinkedStack* children = HrcNode_get_children(node);
  for (LinkedStackIter it = LinkedStack_first(children); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    HrcNode* found = find_instance(env, static_cast<HrcNode*>(LinkedStackIter_element(it)), name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// A model name as a Drosk name, and the FDIR port made from it.
std::pair<std::string, std::string> port_names(PellumEnv* env, const SpecText& name) {
  // An absent name is treated as the empty string. If the Drosk name comes out as "a.b", the pair
  // is "a.b" for the root's side and "a_b" for the FDIR's port: in a written end the dot separates
  // subcomponent from port, so the port name must not hold one.
  std::string own = drosk_name_from_smv(env, name.value_or(""), false);
  std::string fdir = own;
  for (char& c : fdir) {
    if (c == '.') c = '_';
  }
  return {own, fdir};
}

}  // namespace

DroskChangeList* drosk_changes_create() { return drosk_make<DroskChangeList>(); }

// The change refers to the implementation and does not copy it, so parts added to the
// implementation later still show up when the list is printed.
void drosk_changes_add(DroskChangeList* list, DroskComponentImp* imp) {
  auto* change = drosk_make<DroskChange>();
  change->imp = imp;
  synth_push(list->changes, change);
}

void drosk_print_changes(const DroskChangeList* list, std::FILE* out) {
  std::fprintf(out, "<DroskChanges>\n");
  for (const DroskChange* change : list->changes) print_change(change, out);
  std::fprintf(out, "</DroskChanges>");
}

DroskChangeList* drosk_changes_of(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_DROSK_CHANGES)) return nullptr;
  return static_cast<DroskChangeList*>(PellumEnv_get_value(env, ENV_DROSK_CHANGES));
}

DroskChangeList* drosk_changes_get_or_create(PellumEnv* env) {
  DroskChangeList* list = drosk_changes_of(env);
  if (list != nullptr) return list;
  list = drosk_changes_create();
  PellumEnv_set_value(env, ENV_DROSK_CHANGES, list);
  return list;
}

SynthList<DroskConnection*>* drosk_pending_connections(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_DROSK_PENDING_CHANGES)) return nullptr;
  return static_cast<SynthList<DroskConnection*>*>(PellumEnv_get_value(env, ENV_DROSK_PENDING_CHANGES));
}

// The module text is filled in as soon as the instance is found, even if a later shape check makes
// the result false.
bool plenix_root_full_name(PellumEnv* env, std::string* module_text, std::string* out) {
  if (!PellumEnv_has_value(env, ENV_HRC_HIERARCHY)) return false;
  HrcNode* root = find_instance(env, PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY), "root");
  if (root == nullptr) return false;
  *module_text = synth_sprint(env, HrcNode_get_name(root));
  // Must come before the substr: a start beyond the end would throw, and exactly 16 characters
  // would leave nothing to read.
  if (module_text->size() <= 16) return false;
  std::string rest = module_text->substr(16);
  const std::size_t dot = rest.find('.');
  if (dot == std::string::npos || dot == 0) return false;
  // The position dot - 1 exists because a leading dot was refused above. If the text after the
  // first 16 characters is Sys_.Impl" x, the dot is at 4, the underscore at 3 goes, and the cut at
  // the quote leaves Sys.Impl.
  rest.erase(dot - 1, 1);
  const std::size_t quote = rest.find('"');
  if (quote == std::string::npos) return false;
  *out = rest.substr(0, quote);
  return true;
}

DroskChangeList* plenix_build_changes(PellumEnv* env, DroskComponentImp* fdir, const SpecHolder* spec,
                                      DroskChangeList* list) {
  std::string module_text;
  std::string full_name;
  // The name is derived before anything is created, so a failure leaves the list as it was.
  if (!plenix_root_full_name(env, &module_text, &full_name)) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "Error: the model has no instance \"root\" whose module names a Drosk implementation: "
                          "no change list built.\n");
    return nullptr;
  }
  DroskComponentType* type = drosk_component_type_create("root", "system", false);
  DroskComponentImp* root = drosk_component_imp_create(type, module_text.c_str());
  // Sets the derived name explicitly, since the implementation was created from the whole module
  // text.
  root->full_name = full_name;
  drosk_component_imp_add_subcomponent(root, "myfdir", fdir);
  if (spec != nullptr && spec->task != nullptr) {
    // Observables become data connections (kind 0) from the root's own port, given by a null
    // subcomponent, into the FDIR's port.
    for (const SpecText& obs : spec->task->observables) {
      const auto [own, port] = port_names(env, obs);
      drosk_component_imp_add_connection(root, 0, nullptr, own.c_str(), "myfdir", port.c_str(), false);
    }
    for (const SpecEvent& ev : spec->task->events) {
      const auto [own, port] = port_names(env, ev.name);
      // Direction 0 is an event sent by the FDIR to the root, not passive. For any other direction
      // the ends swap and the connection is passive.
      if (ev.direction == 0) {
        drosk_component_imp_add_connection(root, 1, "myfdir", port.c_str(), nullptr, own.c_str(), false);
      } else {
        drosk_component_imp_add_connection(root, 1, nullptr, own.c_str(), "myfdir", port.c_str(), true);
      }
    }
  }
  if (SynthList<DroskConnection*>* pending = drosk_pending_connections(env)) {
    // The pending list is newest first: copying from its oldest keeps its order.
    for (auto it = pending->rbegin(); it != pending->rend(); ++it) {
      const DroskConnection* c = *it;
      // Empty subcomponent names are turned back into null, the form the calls above use for the
      // root's own ports. The pending list itself is left unchanged.
      drosk_component_imp_add_connection(root, c->kind, c->source_sub.empty() ? nullptr : c->source_sub.c_str(),
                                         c->source_port.c_str(),
                                         c->target_sub.empty() ? nullptr : c->target_sub.c_str(),
                                         c->target_port.c_str(), c->passive);
    }
  }
  drosk_changes_add(list, root);
  return list;
}

int drosk_dump_changes_command(PellumEnv* env, const char* path) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  const DroskChangeList* list = drosk_changes_of(env);
  if (list == nullptr) {
    StreamMgr_print_error(streams, "Change XML not available!\n");
    return 1;
  }
  if (path == nullptr) {
    drosk_print_changes(list, StreamMgr_get_output_stream(streams));
  } else {
    // Reached only with a list at hand, so a dump without one neither creates nor empties the
    // file.
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Error: cannot open file \"%s\" for writing.\n", path);
      return 1;
    }
    drosk_print_changes(list, out);
    // Closing flushes the buffered text, so a full disk may show up only here; success must not be
    // reported earlier.
    if (std::fclose(out) != 0) {
      StreamMgr_print_error(streams, "Error: cannot write file \"%s\".\n", path);
      return 1;
    }
  }
  StreamMgr_print_output(streams, "changes dumped.\n");
  return 0;
}
