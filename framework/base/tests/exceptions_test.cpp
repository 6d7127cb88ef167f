#include "framework/base/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/base/static_object.h"
#include "framework/base/utf8_encoding.h"

namespace qardoa {
namespace {

TEST(Exceptions, ReturnCodeIsMagnitudeCappedAt255) {
  struct Case {
    std::int64_t code;
    int expected;
  };
  for (const Case& c : {Case{-7, 7}, Case{1000, 255}, Case{0, 0}, Case{255, 255}, Case{-255, 255},
                        Case{148, 148}, Case{INT64_MIN, 255}}) {
    EXPECT_EQ(EReturnException("m", c.code).ReturnCode(), c.expected) << c.code;
  }
  const ENofatalException quiet("bye", 3);
  EXPECT_EQ(quiet.ReturnCode(), 3);
  EXPECT_STREQ(quiet.ClassName(), "ENofatalException");
  EXPECT_NE(dynamic_cast<const EReturnException*>(&quiet), nullptr);
}

TEST(Exceptions, SystemExceptionMessage) {
  errno = 2;
  const ESystemException e("open", -1, {"/no/such", "O_RDONLY"});
  EXPECT_EQ(e.Message(), "open(/no/such,O_RDONLY) = -1 -> 0x2 [No such file or directory]");
  EXPECT_EQ(e.ErrorCode(), -1);
  EXPECT_EQ(e.Errno(), 2);
  EXPECT_NE(dynamic_cast<const EOSError*>(&e), nullptr);

  errno = 2;
  EXPECT_EQ(ESystemException("open", -1).Message(),
            "open() = -1 -> 0x2 [No such file or directory]");
  errno = 13;
  EXPECT_EQ(ESystemException("mkdir", 5, std::vector<std::string>{"a"}).Message(),
            "mkdir(a) = 5 -> 0xD [Permission denied]");
  errno = 9999;
  EXPECT_EQ(ESystemException("x", 0).Message(), "x() = 0 -> 0x270F [-]");
}

TEST(Exceptions, FormattedMessages) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  const Case cases[] = {
      {EIllegalInvocationException("QardoApp", "Create").Message(), "QardoApp.Create"},
      {EUnknownFileFormatException("ANF", -1).Message(), "ANF"},
      {EUnknownFileFormatException("ANF", 0).Message(), "ANF [header=0]"},
      {EUnknownFileFormatException("ANF", 126).Message(), "ANF [header=126]"},
      {EInsufficientDiskSpaceException("/var", 2048, 1024).Message(), "/var (2048) > 1024"},
      {EFileAlreadyExistsException("/a").Message(), "/a"},
      {EInterruptedException("Run").Message(), "Run"},
      {EAlreadyExistsException("n").Message(), "n"},
      {EInvalidPathException("p").Message(), "p"},
      {EFileFormatException("f").Message(), "f"},
      {EStreamFormatException("s").Message(), "s"},
      {EBufferOverrunException(std::uint64_t{0x1F}, 10, 12, "read").Message(),
       "@000000001F:10 < 12 (read)"},
      {EEntityException("Customer", 0).Message(), "Customer"},
      {EEntityException("Customer", -4).Message(), "Customer"},
      {EEntityException("Customer", 12).Message(), "Customer#12"},
      {EFormattedException("plain %d").Message(), "plain %d"},
      {EFormattedException("line %d of %s", 4, "cfg").Message(), "line 4 of cfg"},
      {EMsglessException().Message(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Exceptions, ClassNames) {
  EXPECT_EQ(ExceptionClassName(EEntityException("a")), "EEntityException");
  EXPECT_EQ(ExceptionClassName(ESystemException("a", 0)), "ESystemException");
  EXPECT_EQ(ExceptionClassName(Exception("a")), "Exception");
  EXPECT_EQ(ExceptionClassName(std::runtime_error("a")), "std::runtime_error");
}

class QardoApp : public TStaticObject {
 public:
  QardoApp() : TStaticObject("QardoApp") {}
};

TEST(StaticObject, ConstructionRaises) {
  try {
    QardoApp app;
    FAIL() << "constructed";
  } catch (const EIllegalInvocationException& e) {
    EXPECT_EQ(e.Message(), "QardoApp.Create");
  }
}

TEST(Utf8Encoding, NoBomFileStartsWithTheText) {
  const std::string dir = ::testing::TempDir();
  const std::string plain = dir + "/nobom.txt";
  const std::string marked = dir + "/bom.txt";
  SaveTextToFile(plain, "Привет", TUTF8NoBOMEncoding());
  SaveTextToFile(marked, "Привет", TUTF8Encoding());
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(plain), "Привет");
  EXPECT_EQ(read(marked), "\xEF\xBB\xBFПривет");
  EXPECT_THROW(SaveTextToFile(dir + "/no/such/dir/x", "a", TUTF8NoBOMEncoding()), ESystemException);
}

}  // namespace
}  // namespace qardoa
