#include "kernel/dbops/dictionary_documents.h"

#include <exception>

#include "framework/base/format.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kLastOfflineTecCode = 2061;

std::string DictTrimmed(const TFbField& Field) { return std::string(TrimBlanks(Field.AsString())); }

std::string DictOfflineTecList() {
  std::string xml = "<TecCodes>";
  for (std::int32_t code = 0; code <= kLastOfflineTecCode; ++code) {
    const std::string name = KrnEventCodeToStr(code, true);
    if (name.empty()) continue;
    xml += Format("<TecCode><Code>%d</Code><CodeTXT>%s</CodeTXT></TecCode>", code, name);
  }
  return xml + "</TecCodes>";
}

// The three equipment elements and the name of a range rooted at RootObjId.
std::string DictRangeEquipment(std::int32_t RootObjId) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return "<sbs/><bs/><ok></ok><name></name>";
  const TObjRanges::TStations s = cache->Ranges().Ranges_GetStationsByRoot(RootObjId);
  const auto label = [&](std::int32_t Id) { return XMLEscapeAngles(cache->Get_LabelByObjId(Id)); };
  std::string xml = s.SbsId >= 0 ? "<sbs>" + label(s.SbsId) + "</sbs>" : std::string("<sbs/>");
  xml += s.BsId >= 0 ? "<bs>" + label(s.BsId) + "</bs>" : std::string("<bs/>");
  xml += "<ok>" + (s.OkId >= 0 ? label(s.OkId) : std::string()) + "</ok>";
  return xml + "<name>" + label(RootObjId) + "</name>";
}

std::string DictOfflinePotList(bool WriteToKrnLog) {
  if (WriteToKrnLog) KrnLogInfo(" Нет подключения к БД - берём из кэша.");
  std::string xml = "<AlarmPots>";
  for (const TAlarmPotInfoRec& pot : GetAlarmPots()) {
    xml += Format("<pot id='%d' glasstype='%d'>", pot.id + 0, pot.GlassType + 0);
    xml += Format("<label>%s</label><fulllabel>%s</fulllabel></pot>", pot.GetLABEL_(), pot.GetFullLabel());
  }
  return xml + "</AlarmPots>";
}

}  // namespace

std::string xGetXmlTecList(TDM_44& DM) {
  try {
    if (!DM.DbConnected()) return DictOfflineTecList();
    if (!DM.StartTransaction(DM.xROQuery2)) return {};
    std::string xml;
    try {
      DM.Exec_Query(DM.xROQuery2, "select  CODE, DEFAULTCODENAME from TEC_CODES order By DEFAULTCODENAME", true,
                    false);
      std::string doc = "<TecCodes>";
      for (; !DM.xROQuery2.Eof(); DM.xROQuery2.Next()) {
        doc += Format("<TecCode><Code>%s</Code><CodeTXT>%s</CodeTXT></TecCode>",
                      DictTrimmed(DM.xROQuery2.Field(0)), DictTrimmed(DM.xROQuery2.Field(1)));
      }
      xml = doc + "</TecCodes>";
    } catch (...) {
      DM.CommitTransaction(DM.xROQuery2);
      throw;
    }
    DM.CommitTransaction(DM.xROQuery2);
    return xml;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlTecList"), E.what());
    return {};
  }
}

std::string xGetXmlRangesList(TDM_44& DM) {
  try {
    if (!DM.StartTransaction(DM.xROQuery2)) return {};
    std::string xml;
    try {
      DM.Exec_Query(DM.xROQuery2,
                    "select  ID, ROOTOBJID, PARENTRANGEID, PRIMARYROOTID, STARTNUMBER, WIDTH, CARDSPERBRANCH, "
                    "LABEL from PR_RANGES order by STARTNUMBER",
                    true, false);
      std::string doc = "<Ranges>";
      for (TKrnQuery& q = DM.xROQuery2; !q.Eof(); q.Next()) {
        doc += "<range id ='" + XMLEscapeAngles(q.Field(0).AsString()) + "' rootid ='" +
               XMLEscapeAngles(q.Field(1).AsString()) + "' parentrange='" +
               XMLEscapeAngles(q.Field(2).AsString()) + "'>";
        doc += DictRangeEquipment(static_cast<std::int32_t>(q.Field(1).AsInt64()));
        const std::int64_t start = q.Field(4).AsInt64();
        const std::int64_t last = start + q.Field(5).AsInt64() - 1;
        char numbers[48];
        std::snprintf(numbers, sizeof numbers, "%.06lld-%.06lld", static_cast<long long>(start),
                      static_cast<long long>(last));
        doc += std::string("<Диапазон>") + numbers + "</Диапазон></range>";
      }
      xml = doc + "</Ranges>";
    } catch (...) {
      DM.CommitTransaction(DM.xROQuery2);
      throw;
    }
    DM.CommitTransaction(DM.xROQuery2);
    return xml;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlRangesList"), E.what());
    return {};
  }
}

std::string xGetXmlRangesList2(TDM_44& DM) {
  try {
    TkrnObjCh* cache = kc.load();
    return cache == nullptr ? std::string() : cache->Ranges_GetRangesDataAsXML2();
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlRangesList2"), E.what());
    return {};
  }
}

std::string xGetXmlPotsList(TDM_44& DM, bool WriteToKrnLog) {
  std::string xml;
  std::vector<TAlarmPotInfoRec> pots;
  bool readToEnd = false;
  try {
    if (WriteToKrnLog) {
      KrnLogInfo("Описание стаканов тревог");
      KrnLogInfo(" Готовим описание стаканов тревог.");
    }
    if (!DM.DbConnected()) return DictOfflinePotList(WriteToKrnLog);
    if (!DM.StartTransaction(DM.xROQuery2)) {
      if (WriteToKrnLog) KrnLogInfo("  Не смогли стартовать транзакцию. Выходим.");
      return {};
    }
    try {
      if (WriteToKrnLog) KrnLogInfo("  Выбираем записи из БД...");
      DM.Exec_Query(DM.xROQuery2, "select  ID, GLASSTYPE, LABEL, FULLLABEL from TABLE283 order by ID", true, false);
      xml = "<AlarmPots>";
      for (TKrnQuery& q = DM.xROQuery2; !q.Eof(); q.Next()) {
        TAlarmPotInfoRec pot{};
        pot.id = static_cast<std::int32_t>(q.Field(0).AsInt64());
        pot.GlassType = static_cast<std::int32_t>(q.Field(1).AsInt64());
        const std::string label = q.Field(2).AsString();
        const std::string full = q.Field(3).AsString();
        xml += Format("<pot id ='%d' glasstype='%d'><label>%s</label><fulllabel>%s</fulllabel></pot>", pot.id,
                      pot.GlassType, label, full);
        pot.SetLABEL_(label);
        pot.SetFullLabel(full);
        pots.push_back(pot);
      }
      xml += "</AlarmPots>";
      readToEnd = true;
      if (WriteToKrnLog)
        KrnLogInfo(Format("  Описание стаканов тревог подготовлено.  Добавлено записей - %d.",
                          static_cast<std::int32_t>(pots.size())));
    } catch (const std::exception& E) {
      KrnLogError(DM.ThreadPlace("xGetXmlPotsList"), E.what());
    }
    DM.CommitTransaction(DM.xROQuery2);
    // A read cut short would leave the kernel without the pots it lost; the list stays.
    if (readToEnd && !pots.empty()) {
      const auto count = static_cast<std::int32_t>(pots.size());
      SetAlarmPots(std::move(pots));
      if (WriteToKrnLog) KrnLogInfo(Format(" Добавлено записей - %d.", count));
    }
    return xml;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlPotsList"), E.what());
    return xml;
  }
}

bool TDM_44::xGetXmlPotsList(const std::string& PreviosFunction, bool WriteToKrnLog) {
  try {
    ::qardoa::krn::xGetXmlPotsList(*this, WriteToKrnLog);
    return true;
  } catch (const std::exception& E) {
    LogChainError("xGetXmlPotsList", E, PreviosFunction);
    return false;
  }
}

}  // namespace qardoa::krn
