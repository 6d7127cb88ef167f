// Bases of classes that only offer class-level operations and are never instantiated.
#pragma once

#include <string_view>

#include "framework/base/exceptions.h"

namespace qardoa {

// Its constructor always raises EIllegalInvocationException(ClassName, "Create"), so an
// instance never comes into being. A descendant passes its own class name:
//   class QardoApp : public TStaticObject {
//    public:
//     QardoApp() : TStaticObject("QardoApp") {}
//     static void Run();
//   };
class TConstructorlessObject {
 protected:
  [[noreturn]] explicit TConstructorlessObject(std::string_view ClassName) {
    throw EIllegalInvocationException(ClassName, "Create");
  }
};

class TStaticObject : public TConstructorlessObject {
 protected:
  explicit TStaticObject(std::string_view ClassName) : TConstructorlessObject(ClassName) {}
};

}  // namespace qardoa
