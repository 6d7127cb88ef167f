#include "kernel/feeds/person_request_pending.h"

#include <cmath>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

std::int64_t LinkArg(std::uint64_t Link) { return static_cast<std::int64_t>(Link); }

std::string BytesText(std::span<const std::uint8_t> Data) { return std::string(Data.begin(), Data.end()); }

// The stream's bytes from its position.
std::string StreamText(const TKrnMemoryStream& Stream) {
  if (Stream.Position >= Stream.Bytes.size()) return {};
  return std::string(Stream.Bytes.begin() + static_cast<std::ptrdiff_t>(Stream.Position), Stream.Bytes.end());
}

std::vector<std::int64_t> IdArgs(const std::vector<std::int32_t>& Ids) { return {Ids.begin(), Ids.end()}; }

// The count and text a test set for the named search.
std::int32_t AnswerSearch(const char* Name, std::string& Text) {
  const TPendingAnswer answer = PendingAnswer(Name);
  Text = answer.Text;
  return static_cast<std::int32_t>(answer.Value);
}

}  // namespace

// pending: database operations: client feeds, persons and imports
void xSendOnePhoto(TDM_44&, std::uint64_t Link, std::int32_t PhotoId, const std::string& Sha1Text,
                   std::int32_t Request) {
  NotePendingCall("xSendOnePhoto", {LinkArg(Link), PhotoId, Request}, Sha1Text);
}

void xSendAllPhotos(TDM_44&, std::uint64_t Link, const TKrnMemoryStream& ClientList, bool ToMemory) {
  NotePendingCall("xSendAllPhotos", {LinkArg(Link), ToMemory},
                  std::string(ClientList.Bytes.begin(), ClientList.Bytes.end()));
}

// pending: database operations: client feeds, persons and imports
std::string xDeleteXO(TDM_44&, std::int32_t Id, std::vector<TKrnKeysUploaderEvent>&) {
  NotePendingCall("xDeleteXO", {Id});
  return PendingAnswer("xDeleteXO").Text;
}

void xDeleteXODS(TDM_44&, TKrnMemoryStream& Stream, std::vector<TKrnKeysUploaderEvent>&) {
  NotePendingCall("xDeleteXODS", {}, StreamText(Stream));
}

void xGetXOsForImport(TDM_44&, TKrnMemoryStream& Stream) {
  NotePendingCall("xGetXOsForImport", {}, StreamText(Stream));
}

std::string xGetXoLinksBeforeDel(TDM_44&, std::int32_t Id) {
  NotePendingCall("xGetXoLinksBeforeDel", {Id});
  return PendingAnswer("xGetXoLinksBeforeDel").Text;
}

// pending: database operations: client feeds, persons and imports
void ExecDicfProc(TDM_44&, std::span<const std::uint8_t> Data, std::uint64_t Link) {
  NotePendingCall("ExecDicfProc", {LinkArg(Link)}, BytesText(Data));
}

void xWriteActionForProtocol(TDM_44&, std::span<const std::uint8_t> Data, const std::string& Action,
                             std::int32_t UserId, std::int32_t ObjId) {
  NotePendingCall("xWriteActionForProtocol", {UserId, ObjId, static_cast<std::int64_t>(Action.size())},
                  BytesText(Data));
}

void xGetXOsForPrint(TDM_44&, std::uint64_t Link, std::span<const std::uint8_t> Data) {
  NotePendingCall("xGetXOsForPrint", {LinkArg(Link)}, BytesText(Data));
}

void xGetXOsForExport(TDM_44&, std::uint64_t Link, std::span<const std::uint8_t> Data) {
  NotePendingCall("xGetXOsForExport", {LinkArg(Link)}, BytesText(Data));
}

void xCheckKeyIsFree(TDM_44&, std::uint64_t Link, std::span<const std::uint8_t> Data) {
  NotePendingCall("xCheckKeyIsFree", {LinkArg(Link)}, BytesText(Data));
}

// pending: database operations: client feeds, persons and imports
void xGetInfoStatXO(TDM_44&, std::uint64_t Link, std::int32_t Id) {
  NotePendingCall("xGetInfoStatXO", {LinkArg(Link), Id});
}

void xGetXODataForPrint_Short(TDM_44&, std::uint64_t Link, std::int32_t Id) {
  NotePendingCall("xGetXODataForPrint_Short", {LinkArg(Link), Id});
}

void xGetCarDataForPrint_Short(TDM_44&, std::uint64_t Link, std::int32_t Id) {
  NotePendingCall("xGetCarDataForPrint_Short", {LinkArg(Link), Id});
}

void xGetEntrList(TDM_44&, std::uint64_t Link, std::int32_t OwnerType) {
  NotePendingCall("xGetEntrList", {LinkArg(Link), OwnerType});
}

void xGetEntrListByDeliveryDateInterval(TDM_44&, std::uint64_t Link, std::int32_t OwnerType, TDateTime Start,
                                        TDateTime End) {
  NotePendingCall("xGetEntrListByDeliveryDateInterval",
                  {LinkArg(Link), OwnerType, std::llround(Start * 86400.0), std::llround(End * 86400.0)});
}

// pending: database operations: client feeds, persons and imports
std::int32_t GetPersonsInAZsByAzs(TDM_44&, const std::vector<std::int32_t>& Ids, std::string& Text, bool NoParent) {
  std::vector<std::int64_t> args{NoParent};
  args.insert(args.end(), Ids.begin(), Ids.end());
  NotePendingCall("GetPersonsInAZsByAzs", std::move(args));
  return AnswerSearch("GetPersonsInAZsByAzs", Text);
}

std::int32_t GetPersonsInAZsByAzs3(TDM_44&, const std::vector<std::int32_t>& Ids, std::string& Text) {
  NotePendingCall("GetPersonsInAZsByAzs3", IdArgs(Ids));
  return AnswerSearch("GetPersonsInAZsByAzs3", Text);
}

std::int32_t GetPersonsInAZsByIds(TDM_44&, const std::vector<std::int32_t>& Ids, std::string& Text) {
  NotePendingCall("GetPersonsInAZsByIds", IdArgs(Ids));
  return AnswerSearch("GetPersonsInAZsByIds", Text);
}

std::int32_t GetSKDGap(TDM_44&, std::string& Text, std::int32_t Time) {
  NotePendingCall("GetSKDGap", {Time});
  return AnswerSearch("GetSKDGap", Text);
}

// pending: vehicles, maps and miscellaneous database operations
void xGetOneCarForPrint(TDM_44&, std::uint64_t Link, std::span<const std::uint8_t> Data) {
  NotePendingCall("xGetOneCarForPrint", {LinkArg(Link)}, BytesText(Data));
}

}  // namespace qardoa::krn
