// The typed one-statement routines of the data module: each runs one complete text in its
// own transaction on a fixed statement, reads a fixed shape from the first row and turns
// every error into a logged failure value. The commit runs in every case.
#include <exception>

#include "framework/base/date_time.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

std::string TypedPlace(const std::string& Thread, std::string_view Routine) {
  return "Трэд(" + Thread + ") Функция(TDM_44." + std::string(Routine) + ")  Ошибка:";
}

std::string ChainMessage(const std::exception& E, const std::string& PreviosFunction) {
  return std::string(E.what()) + "\r\nВызовы:" + PreviosFunction;
}

// The frame every typed read shares: its own transaction on `Query`, the body reads the row,
// an error is logged under the routine's name and reported through `Raised`; the commit runs
// in every case.
template <class Body>
void TemplateRead(TDM_44& Dm, TKrnQuery& Query, std::string_view Routine,
                  const std::string& PreviosFunction, bool& Raised, Body&& Read) {
  Raised = false;
  try {
    if (Dm.StartTransaction(Query)) Read();
  } catch (const std::exception& E) {
    Raised = true;
    KrnLogError(TypedPlace(Dm.thrname, Routine), ChainMessage(E, PreviosFunction));
  }
  Dm.CommitTransaction(Query);
}

}  // namespace

std::int64_t TDM_44::xGetIntValueTemplateFunc(const std::string& SQLstr, const std::string&,
                                              bool& RaiseExp,
                                              const std::string& PreviosFunction) {
  std::int64_t result = -1;
  TemplateRead(*this, tmpl, "xGetIntValueTemplateFunc", PreviosFunction, RaiseExp, [&] {
    Exec_Query(tmpl, SQLstr, false, false);
    if (!tmpl.Eof()) result = tmpl.Field(0).AsInt64();
  });
  return result;
}

std::int64_t TDM_44::xGetIntValueTemplateFunc(const std::string& SQLstr,
                                              const std::string& FuncName,
                                              const std::string& PreviosFunction) {
  bool raised = false;
  return xGetIntValueTemplateFunc(SQLstr, FuncName, raised, PreviosFunction);
}

std::string TDM_44::xGetStringValueTemplateFunc(const std::string& SQLstr, const std::string&,
                                                bool& RaiseExp,
                                                const std::string& PreviosFunction) {
  std::string result;
  TemplateRead(*this, tmpl, "xGetStringValueTemplateFunc", PreviosFunction, RaiseExp, [&] {
    Exec_Query(tmpl, SQLstr, false, false);
    if (!tmpl.Eof()) result = tmpl.Field(0).AsString();
  });
  return result;
}

std::string TDM_44::xGetStringValueTemplateFunc(const std::string& SQLstr,
                                                const std::string& FuncName,
                                                const std::string& PreviosFunction) {
  bool raised = false;
  return xGetStringValueTemplateFunc(SQLstr, FuncName, raised, PreviosFunction);
}

TDateTime TDM_44::xGetDateTimeValueTemplateFunc(const std::string& SQLstr, const std::string&,
                                                bool& RaiseExp,
                                                const std::string& PreviosFunction) {
  TDateTime result = 0;
  TemplateRead(*this, tmpl, "xGetDateTimeValueTemplateFunc", PreviosFunction, RaiseExp, [&] {
    Exec_Query(tmpl, SQLstr, true, false);
    if (!tmpl.Eof() && !tmpl.Field(0).AsString().empty()) result = tmpl.Field(0).AsDateTime();
  });
  return result;
}

TDateTime TDM_44::xGetDateTimeValueTemplateFunc(const std::string& SQLstr,
                                                const std::string& FuncName,
                                                const std::string& PreviosFunction) {
  bool raised = false;
  return xGetDateTimeValueTemplateFunc(SQLstr, FuncName, raised, PreviosFunction);
}

std::int32_t TDM_44::xGet1DateTimeValuesTemplateFunc(const std::string& SQLstr, TDateTime& dt,
                                                     const std::string&,
                                                     const std::string& PreviosFunction) {
  std::int32_t result = -1;
  bool raised = false;
  TemplateRead(*this, tmpl, "xGet1DateTimeValuesTemplateFunc", PreviosFunction, raised, [&] {
    Exec_Query(tmpl, SQLstr, false, false);
    if (!tmpl.Eof()) {
      result = tmpl.Field(0).AsInteger();
      dt = tmpl.Field(1).AsDateTime();
    }
  });
  return result;
}

std::int32_t TDM_44::xGet1Int1StrValuesTemplateFunc(const std::string& SQLstr, std::string& s1,
                                                    const std::string&,
                                                    const std::string& PreviosFunction) {
  std::int32_t result = -1;
  bool raised = false;
  TemplateRead(*this, tmpl, "xGet1Int1StrValuesTemplateFunc", PreviosFunction, raised, [&] {
    Exec_Query(tmpl, SQLstr, false, false);
    result = tmpl.Field(0).AsInteger();
    s1 = tmpl.Field(1).AsString();
  });
  return result;
}

std::int32_t TDM_44::xGet2IntValuesTemplateFunc(const std::string& SQLstr, std::int32_t& par2,
                                                const std::string&,
                                                const std::string& PreviosFunction) {
  std::int32_t result = -1;
  bool raised = false;
  TemplateRead(*this, tmpl, "xGet2IntValuesTemplateFunc", PreviosFunction, raised, [&] {
    Exec_Query(tmpl, SQLstr, false, false);
    result = tmpl.Field(0).AsInteger();
    par2 = tmpl.Field(1).AsInteger();
  });
  return result;
}

std::int32_t TDM_44::xGet3IntValuesTemplateFunc(const std::string& SQLstr, std::int32_t& par2,
                                                std::int32_t& par3, const std::string&,
                                                const std::string& PreviosFunction) {
  std::int32_t result = -1;
  bool raised = false;
  TemplateRead(*this, tmpl, "xGet3IntValuesTemplateFunc", PreviosFunction, raised, [&] {
    Exec_Query(tmpl, SQLstr, false, false);
    result = tmpl.Field(0).AsInteger();
    par2 = tmpl.Field(1).AsInteger();
    par3 = tmpl.Field(2).AsInteger();
  });
  return result;
}

std::int32_t TDM_44::xGet4IntValuesTemplateFunc(const std::string& SQLstr, std::int32_t& par2,
                                                std::int32_t& par3, std::int32_t& par4,
                                                const std::string&,
                                                const std::string& PreviosFunction) {
  std::int32_t result = -1;
  bool raised = false;
  TemplateRead(*this, tmpl, "xGet4IntValuesTemplateFunc", PreviosFunction, raised, [&] {
    Exec_Query(tmpl, SQLstr, false, false);
    result = tmpl.Field(0).AsInteger();
    par2 = tmpl.Field(1).AsInteger();
    par3 = tmpl.Field(2).AsInteger();
    par4 = tmpl.Field(3).AsInteger();
  });
  return raised ? -1 : result;
}

std::int32_t TDM_44::xGetIntValueTemplateFuncWithExistingQuery(TKrnQuery& q,
                                                               const std::string& SQLstr,
                                                               const std::string&,
                                                               const std::string& PreviosFunction) {
  std::int32_t result = -1;
  try {
    Exec_Query(q, SQLstr, false, false);
    result = q.Field(0).AsInteger();
  } catch (const std::exception& E) {
    KrnLogError(TypedPlace(thrname, "xGetIntValueTemplateFuncWithExistingQuery"),
                ChainMessage(E, PreviosFunction));
  }
  return result;
}

bool TDM_44::xGetStrValuesTemplateFunc2List(const std::string& SQLstr,
                                            std::vector<std::string>& lst,
                                            const std::string& FuncName,
                                            const std::string& PreviosFunction) {
  lst.clear();
  try {
    if (StartTransaction(tmpl)) {
      Exec_Query(tmpl, SQLstr, false, false);
      for (; !tmpl.Eof(); tmpl.Next()) lst.push_back(tmpl.Field(0).AsString());
    }
  } catch (const std::exception& E) {
    KrnLogError(thrname + "." + FuncName + "(" + SQLstr + ")", ChainMessage(E, PreviosFunction));
  }
  CommitTransaction(tmpl);
  return !lst.empty();
}

bool TDM_44::xGetAllStrValuesTemplateFunc2List(const std::string& SQLstr,
                                               std::vector<std::string>& lst,
                                               const std::string& FuncName,
                                               const std::string& PreviosFunction) {
  lst.clear();
  try {
    if (StartTransaction(tmpl)) {
      Exec_Query(tmpl, SQLstr, false, false);
      if (!tmpl.Eof())
        for (std::size_t column = 0; column < tmpl.FieldCount(); ++column)
          lst.push_back(tmpl.Field(column).AsString());
    }
  } catch (const std::exception& E) {
    KrnLogError(thrname + "." + FuncName + "(" + SQLstr + ")", ChainMessage(E, PreviosFunction));
  }
  CommitTransaction(tmpl);
  return !lst.empty();
}

bool TDM_44::xExecSQL(const std::string& SQLstr, const std::string&,
                      const std::string& PreviosFunction) {
  bool result = false;
  try {
    if (StartTransaction(xSTAQuery)) result = Exec_SQL(xSTAQuery, SQLstr, true);
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xExecSQL)(" + SQLstr + ")  Ошибка:",
                ChainMessage(E, PreviosFunction));
  }
  CommitTransaction(xSTAQuery);
  return result;
}

bool TDM_44::xExecSQLwithRead(const std::string& SQLstr, const std::string&,
                              const std::string& PreviosFunction) {
  bool result = false;
  try {
    if (StartTransaction(xSTAQuery)) result = Exec_Query(xSTAQuery, SQLstr, false, false);
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xExecSQLwithRead)(" + SQLstr + ")  Ошибка:",
                ChainMessage(E, PreviosFunction));
  }
  CommitTransaction(xSTAQuery);
  return result;
}

bool TDM_44::xExecSQL(TKrnQuery& q, const std::string& SQLstr, const std::string&,
                      const std::string& PreviosFunction) {
  try {
    return Exec_Query(q, SQLstr, false, false);
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xExecSQL)(" + SQLstr + ")  Ошибка:",
                ChainMessage(E, PreviosFunction));
    return false;
  }
}

bool TDM_44::xExecSQL_ByNewParam(const std::string& SQLstr, const std::string&,
                                 const std::string& PreviosFunction) {
  bool result = false;
  try {
    if (StartTransaction(xqAlarms)) result = Exec_Query(xqAlarms, SQLstr, false, false);
  } catch (const std::exception& E) {
    KrnLogError(
        "Трэд(" + thrname + ") Функция(TDM_44.xExecSQL_ByNewParam)(" + SQLstr + ")  Ошибка:",
        ChainMessage(E, PreviosFunction));
  }
  CommitTransaction(xqAlarms);
  return result;
}

bool TDM_44::xExecSQL_ByNewParam(TKrnQuery& q, const std::string& SQLstr, const std::string&,
                                 const std::string& PreviosFunction) {
  try {
    return Exec_Query(q, SQLstr, false, false);
  } catch (const std::exception& E) {
    KrnLogError(
        "Трэд(" + thrname + ") Функция(TDM_44.xExecSQL_ByNewParam)(" + SQLstr + ")  Ошибка:",
        ChainMessage(E, PreviosFunction));
    return false;
  }
}

std::string TDM_44::xGetLabelsLabel(std::int32_t LabId, const std::string& PreviosFunction) {
  try {
    return xGetStringValueTemplateFunc("select label from labels where id=" + std::to_string(LabId),
                                       "xGetLabelsLabel", PreviosFunction + ";xGetLabelsLabel");
  } catch (const std::exception& E) {
    KrnLogError(TypedPlace(thrname, "xGetLabelsLabel"), ChainMessage(E, PreviosFunction));
    return {};
  }
}

TDateTime TDM_44::xGetServerTime(const std::string& fName, const std::string& PreviosFunction) {
  try {
    const TDateTime server = xGetDateTimeValueTemplateFunc(
        "select * from GETTIMESERVER", "xGetServerTime", PreviosFunction + ";xGetServerTime");
    return server != 0 ? server : Now();
  } catch (const std::exception& E) {
    KrnLogError(thrname + ".xGetServerTime(" + fName + ") ", ChainMessage(E, PreviosFunction));
    return 0;
  }
}

}  // namespace qardoa::krn
