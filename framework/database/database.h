// The framework's database-neutral interface: connect, run one statement, read one value or
// a result set. Every Exec, ReqValue and ReqData runs in a transaction of its own: started,
// the statement run, committed; when anything raises, rolled back and the exception passed
// on. The boolean results are true whenever the operation returns normally. Outside values
// travel as bound parameters ("?" or ":NAME"), never inside the statement text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/database/firebird_client.h"

namespace qardoa {

// Receives the open result set of a query, positioned on its first row.
using TQueryDataHandler = std::function<void(TFbResultSet& DataSet)>;

using TQueryParams = std::vector<TFbValue>;

// One implementing object serves one thread at a time; it holds one connection and one
// transaction at a time. Held through std::shared_ptr where it is shared.
class IDatabase {
 public:
  virtual ~IDatabase() = default;

  // Opens the connection; failures raise.
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  // True when the server answers on the open connection.
  virtual bool Test() = 0;
  // Runs one statement and commits it; the number of rows it affected.
  virtual std::int64_t Exec(const std::string& QueryText, const TQueryParams& Params) = 0;
  // The first column of the first row; a query without a row or a NULL there raises.
  virtual bool ReqValue(const std::string& QueryText, std::int32_t& Value,
                        const TQueryParams& Params) = 0;
  // The same as text; Value is emptied before the query runs.
  virtual bool ReqValue(const std::string& QueryText, std::string& Value,
                        const TQueryParams& Params) = 0;
  // The same as a number: any numeric column; a date-time column gives its date-time value.
  virtual bool ReqValue(const std::string& QueryText, double& Value,
                        const TQueryParams& Params) = 0;
  // Hands the result set to Handler when it has at least one row; releases it afterwards.
  virtual bool ReqData(const std::string& QueryText, const TQueryDataHandler& Handler,
                       const TQueryParams& Params) = 0;
  // Hands the result set to the caller, who owns it; its rows are read in full before the
  // statement's transaction ends.
  virtual bool ReqData(const std::string& QueryText, TFbResultSet& DataSet,
                       const TQueryParams& Params) = 0;

  // The same operations for statements without parameters.
  std::int64_t Exec(const std::string& QueryText) { return Exec(QueryText, TQueryParams()); }
  bool ReqValue(const std::string& QueryText, std::int32_t& Value) {
    return ReqValue(QueryText, Value, TQueryParams());
  }
  bool ReqValue(const std::string& QueryText, std::string& Value) {
    return ReqValue(QueryText, Value, TQueryParams());
  }
  bool ReqValue(const std::string& QueryText, double& Value) {
    return ReqValue(QueryText, Value, TQueryParams());
  }
  bool ReqData(const std::string& QueryText, const TQueryDataHandler& Handler) {
    return ReqData(QueryText, Handler, TQueryParams());
  }
  bool ReqData(const std::string& QueryText, TFbResultSet& DataSet) {
    return ReqData(QueryText, DataSet, TQueryParams());
  }
};

}  // namespace qardoa
