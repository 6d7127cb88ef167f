// Texts other subsystems compose requests from: the command-by-card XML request, the
// operator-rights fragment of one program, short names and small text edits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

// The request that sends Command to a card. Password and Group go in with "<" and ">"
// written as "&#060;" and "&#062;", so no text can add elements; the request handler reads
// them back unescaped.
std::string SendCommandByCustIdXml(std::int32_t Command, std::int32_t CustId,
                                   std::int32_t XoId, std::string_view Password,
                                   std::int32_t ZoneNum, std::int32_t Flags,
                                   std::string_view Group, std::int32_t OperatorId);
// The same request in the argument order of the command-by-list callers.
std::string SendCommandByCustIdXml2(std::int32_t Command, std::int32_t OperatorId,
                                    std::int32_t CustId, std::int32_t ZoneNum,
                                    std::string_view Password = {}, std::int32_t XoId = -1,
                                    std::int32_t Flags = 0, std::string_view Group = {});

// Rights keeps its head, the element of program ProgramId and what follows its operator;
// Run tells whether that element carries RUN="1". Fragment is cut to the program's element,
// or becomes an empty element for it. False on a failure on the way.
bool SetProgramRunRight(std::int32_t ProgramId, std::string& Rights, std::string& Fragment,
                        bool& Run);
bool SetProgramRunRight2(std::int32_t ProgramId, std::string& Rights, std::string& Fragment);

// The surname with the initials of the name and patronymic ("Иванов И. И.").
std::string IdListsToStr(std::string_view Surname, std::string_view Name,
                         std::string_view Patronymic, bool WithPoints);
// First, then each non-empty other after one space.
std::string JoinWithSpaces(std::string_view First, std::string_view Second,
                           std::string_view Third);
// Text without Count characters from Start (1-based); unchanged when Start is outside.
std::string DeleteSubstring(std::string_view Text, std::int32_t Start, std::int32_t Count);
// The application-actions template stays as it is.
std::string KeepTemplateText(std::int32_t ObjectId, std::string_view Template);

}  // namespace qardoa::krn
