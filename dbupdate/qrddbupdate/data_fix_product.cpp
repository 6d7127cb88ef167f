#include "dbupdate/qrddbupdate/data_fix_product.h"

#include "dbupdate/qrddbupdate/notification.h"
#include "framework/base/format.h"

namespace qardoa::dbup {

namespace {

constexpr const char* kSplashText = "Обновление БД ";

void FixRestart(TFbAttachment& Connection, TFbTransaction& Tr) {
  if (Tr.Active()) Tr.Commit();
  Tr = Connection.StartTransaction();
}

}  // namespace

bool TAbstractProduct::patchDB(std::int32_t aCurPercent, bool aHandExecute) noexcept {
  bool Result = false;
  std::string Error;
  try {
    FixRestart(fIn.Connection, fIn.Query);
    FixRestart(fIn.Connection, fIn.Writer);
    Result = initContainerHw();
    bool Recorded = false;
    if (!Result) {
      fIn.addErr("Error initContainerHw");
    } else {
      UpdateSplash(0, aCurPercent);
      Recorded = !aHandExecute && IsFix();
      if (!Recorded) {
        fIn.addLog(ClassName() + ".  НАЧИНАЕМ конвертацию " + getDescription());
        Result = execChanges(aCurPercent);
        if (Result && !aHandExecute) {
          if (!fIn.Writer.Active()) fIn.Writer = fIn.Connection.StartTransaction();
          fIn.Writer.Execute("insert into UPDATE_FLAGS(VERSION_NUM, UPDATEFLAG) values(?, 1)", {getVerApp()});
          fIn.addLog(Format("%s.  ЗАКОНЧИЛИ (кол-во %d) конвертацию %s", ClassName(), cntChange,
                            getDescription()));
        }
      }
    }
    if (!Result) fIn.addLog("Ошибка применения патча - " + ClassName());
  } catch (...) {
    Error = ErrorMessage(std::current_exception());
  }
  // What the fix wrote stays, also when it failed.
  for (TFbTransaction* Tr : {&fIn.Writer, &fIn.Query}) {
    try {
      if (Tr->Active()) Tr->Commit();
    } catch (...) {
      if (Error.empty()) Error = ErrorMessage(std::current_exception());
    }
  }
  if (!Error.empty()) {
    try {
      fIn.addErr(ClassName() + ".patchDB ->" + Error);
    } catch (...) {
      // the log procedure failed too: the result tells the caller
    }
  }
  return Result;
}

bool TAbstractProduct::IsFix() {
  try {
    TFbResultSet Count = fIn.Query.Open(
        "select count(VERSION_NUM) from UPDATE_FLAGS where VERSION_NUM = ?", {getVerApp()});
    // Applied once is applied: duplicate rows never make a fix run again.
    return Count.Field(0).AsInt64() >= 1;
  } catch (...) {
    fIn.addErr(ClassName() + ".IsFix ->" + ErrorMessage(std::current_exception()));
    return false;
  }
}

void TAbstractProduct::UpdateSplash(std::int32_t Step, std::int32_t aCurPercent) {
  try {
    if (Step > 0) {
      if (onePercent == 0) throw Exception("Division by zero");
      if (Step % onePercent != 0) return;
      const std::int32_t Percent = std::min((Step / onePercent) * multer, 100);
      if (fIn.sendSplashData && Percent % 10 == 0) fIn.sendSplashData(kSplashText, Percent * 100, -1);
    } else if (fIn.sendSplashData) {
      fIn.sendSplashData(kSplashText, aCurPercent * 100, -1);
    }
  } catch (...) {
    fIn.addErr(ClassName() + ".UpdateSplash ->" + ErrorMessage(std::current_exception()));
  }
}

void TAbstractProduct::setProgressStep(std::int32_t Count) {
  multer = 1;
  if (Count > 100) {
    onePercent = Count / 100;
  } else {
    onePercent = 1;
    multer = 10;
  }
}

std::string TIntContainerHelper::toString(const TIntegers& Items) { return HIntegers::Join(Items, ','); }

bool TPendingFix::execChanges(std::int32_t) {
  fIn.addErr(ClassName() + ".execChanges() -> the change of this fix is not built yet");
  return false;
}

}  // namespace qardoa::dbup
