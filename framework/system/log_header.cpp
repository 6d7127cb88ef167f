#include "framework/system/log_header.h"

#include "framework/system/qardoa_app.h"

namespace qardoa {

void WriteLogHeader(std::int32_t /*Part*/, TLogWriter& Writer) {
  Writer.WriteLine("/* ");
  Writer.WriteLine(" * " + QardoApp::Info(true));
  Writer.WriteLine(" * " + QardoApp::Session());
  Writer.WriteLine(" * " + QardoApp::Environment());
  Writer.WriteLine(" * " + DateTimeToStrOrEmpty("-", QardoApp::LoadTime()));
  Writer.WriteLine(" */");
}

}  // namespace qardoa
