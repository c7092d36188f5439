// The Yorl front end's names for the shared specification-file frame.
#include "safety/core/yorl/IOUtil.h"

namespace {
constexpr SpecPackage kPackage = SpecPackage::kYorl;
}  // namespace

int YORL_parse_task_file(SpecTask* task, const char* path) { return spec_parse_task_file(kPackage, task, path); }
int YORL_parse_mission_file(SpecMission* mission, const char* path) {
  return spec_parse_mission_file(kPackage, mission, path);
}
int YORL_parse_fdirspec_file(YorlFdirSpec* spec, const char* path, bool skip_fd_table) {
  return spec_parse_fdirspec_file(kPackage, spec, path, skip_fd_table);
}
int YORL_load_task_file(PellumEnv* env, YorlSpecification* holder) { return spec_load_task_file(env, kPackage, holder); }
int YORL_load_mission_file(PellumEnv* env, YorlSpecification* holder) {
  return spec_load_mission_file(env, kPackage, holder);
}
int YORL_load_fdirspec_file(PellumEnv* env, YorlSpecification* holder, bool skip_fd_table) {
  return spec_load_fdirspec_file(env, kPackage, holder, skip_fd_table);
}
void YORL_print_task_file(PellumEnv* /*env*/, const YorlSpecification* holder, std::FILE* out) {
  spec_print_task_file(kPackage, holder, out);
}
void YORL_print_mission_file(PellumEnv* /*env*/, const YorlSpecification* holder, std::FILE* out) {
  spec_print_mission_file(holder, out);
}
void YORL_print_fdirspec_file(PellumEnv* /*env*/, const YorlSpecification* holder, std::FILE* out) {
  spec_print_fdirspec_file(kPackage, holder, out);
}
YorlFdirSpec* YORL_copy_fdirspec(const YorlFdirSpec* spec) { return new YorlFdirSpec(*spec); }
void YORL_unescape_xml(std::string& text) { spec_unescape_xml(text); }

SynthList<DroskFeature*> YORL_get_controllable_ports(PellumEnv* env, const YorlSpecification* holder) {
  SynthList<DroskFeature*> ports;
  if (holder->fdirspec == nullptr) return ports;
  for (const std::string& c : holder->fdirspec->fdir_controllables) {
    std::string name = drosk_name_from_smv(env, c, false);
    for (char& ch : name) {
      if (ch == '.') ch = '_';
    }
    ports.push_back(drosk_feature_create(name.c_str(), DROSK_OUT_EVENT, nullptr, nullptr, false));
  }
  return ports;
}
