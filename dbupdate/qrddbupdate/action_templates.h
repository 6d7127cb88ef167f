// The action templates as the library reads them: the carried copy, a caller's stored
// copy, the program templates switched fully on, and the administrator's first password.
#pragma once

#include <string>
#include <string_view>

namespace qardoa::dbup {

// Names the deployment setting that holds the administrator's initial password.
inline constexpr const char* kAdminPasswordSetting = "QARDOA_ADMIN_INITIAL_PASSWORD";

// The carried templates, unscrambled, as text. Raises when the library lacks them.
std::string LoadTemplatesFromResource();
// A caller's templates in their stored (scrambled) form, as text.
std::string TemplatesFromStoredText(std::string_view Stored);

// Group elements and TITLE attributes taken out of a program template; an unclosed
// "<GROUP TITLE" or TITLE value ends the removal of its kind.
void removeGroupNodesAndTitles(std::string& Xml) noexcept;
// Every action of a program template switched on: each ">0<" becomes ">1<".
void SwitchActionsOn(std::string& Xml);
// The full-rights operator profile over the programs that get one.
std::string FullRightsProfile(const std::string& Templates);

// The administrator's initial password from the deployment setting, in its stored form;
// empty, with an error line naming the setting, when the setting is unset or empty.
std::string AdministratorStoredPassword();

}  // namespace qardoa::dbup
