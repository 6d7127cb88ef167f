#include "framework/config/cfg.h"

namespace qardoa {

void TCfg::OnCommonLoaded(bool, TPropertiesFile&) {}
bool TCfg::SectionInCurrentLayout(TPropertiesFile& propsfile, const std::string& Section) {
  return fProperties->Exists(propsfile, Section);
}
bool TCfg::OnMigrate(TDeprecatedConfig&) { return false; }
void TCfg::OnProgramLoaded() {}
void TCfg::OnSaved() {}

}  // namespace qardoa
