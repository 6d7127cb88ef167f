#include "framework/config/cfg.h"

namespace qardoa {

void TCfg::OnCommonLoaded(bool, TPropertiesFile&) {}
bool TCfg::OnMigrate(TDeprecatedConfig&) { return false; }
void TCfg::OnProgramLoaded() {}
void TCfg::OnSaved() {}

}  // namespace qardoa
