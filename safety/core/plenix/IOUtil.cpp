// The Plenix front end's names for the shared specification-file frame.
#include "safety/core/plenix/IOUtil.h"

namespace {
// Binds the shared specification functions to one package: the wrappers forward their arguments
// and add kPackage where the shared function takes it, so reading and writing stay in the shared
// code. Only the copy is done here, by the copy constructor.
constexpr SpecPackage kPackage = SpecPackage::kPlenix;
}  // namespace

int PLENIX_parse_task_file(SpecTask* task, const char* path) { return spec_parse_task_file(kPackage, task, path); }
int PLENIX_parse_mission_file(SpecMission* mission, const char* path) {
  return spec_parse_mission_file(kPackage, mission, path);
}
int PLENIX_parse_fdirspec_file(PlenixFdirSpec* spec, const char* path) {
  // The closing false is also passed by PLENIX_load_fdirspec_file; keep the two equal, so that
  // parsing directly and loading by option use the same setting.
  return spec_parse_fdirspec_file(kPackage, spec, path, false);
}
int PLENIX_load_task_file(PellumEnv* env, PlenixSpecification* holder) { return spec_load_task_file(env, kPackage, holder); }
int PLENIX_load_mission_file(PellumEnv* env, PlenixSpecification* holder) {
  return spec_load_mission_file(env, kPackage, holder);
}
int PLENIX_load_fdirspec_file(PellumEnv* env, PlenixSpecification* holder) {
  return spec_load_fdirspec_file(env, kPackage, holder, false);
}
void PLENIX_print_task_file(PellumEnv* /*env*/, const PlenixSpecification* holder, std::FILE* out) {
  spec_print_task_file(kPackage, holder, out);
}
void PLENIX_print_mission_file(PellumEnv* /*env*/, const PlenixSpecification* holder, std::FILE* out) {
  // The shared mission writer takes no package, unlike the other two.
  spec_print_mission_file(holder, out);
}
void PLENIX_print_fdirspec_file(PellumEnv* /*env*/, const PlenixSpecification* holder, std::FILE* out) {
  spec_print_fdirspec_file(kPackage, holder, out);
}
// spec is dereferenced, so it must not be null.
PlenixFdirSpec* PLENIX_copy_fdirspec(const PlenixFdirSpec* spec) { return new PlenixFdirSpec(*spec); }
void PLENIX_unescape_xml(std::string& text) { spec_unescape_xml(text); }
