// The configuration templates of device types (DEV_TYPES_TEMPLATES with TEMPLATES).
// pending: Database operations: client feeds, persons and imports
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// True when the type and subtype have a template, which is then in xml.
bool GetDevTemplate(TDM_44& DM, std::int32_t ObjType, std::int32_t SubType, std::string& xml,
                    const std::string& PreviosFunction);

}  // namespace qardoa::krn
