// The C interface as the kernel meets it: qrdaux.so loaded by file name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/test_paths.h"
#include "helpers/include/qrdaux_abi.h"

namespace {

class QrdauxLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Handle = dlopen(qardoa::test::BuildPath(QARDOA_QRDAUX_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(Handle, nullptr) << dlerror();
    Prepare = reinterpret_cast<decltype(Prepare)>(dlsym(Handle, "ElogPrepare"));
    Validate = reinterpret_cast<decltype(Validate)>(dlsym(Handle, "ElogValidate"));
    Free = reinterpret_cast<decltype(Free)>(dlsym(Handle, "FreePtr"));
    Version = reinterpret_cast<decltype(Version)>(dlsym(Handle, "GetDLLVersion"));
    Symbols = reinterpret_cast<decltype(Symbols)>(dlsym(Handle, "libqrdaux_symbols"));
  }
  static void TearDownTestSuite() { dlclose(Handle); }

  // The journal ElogPrepare builds, with its reserve.
  static std::string Journal(const std::string& Header, const std::string& Records,
                             std::int32_t Reserve = 0, std::int64_t Time = 0) {
    void* block = nullptr;
    std::int32_t size = 0;
    EXPECT_EQ(Prepare(Time, Header.empty() ? nullptr : Header.data(),
                      static_cast<std::int32_t>(Header.size()), Records.data(),
                      static_cast<std::int32_t>(Records.size()), &block, &size, Reserve),
              0);
    std::string bytes(static_cast<const char*>(block), static_cast<std::size_t>(size));
    Free(block);
    return bytes;
  }

  static inline void* Handle = nullptr;
  static inline int32_t (*Prepare)(int64_t, const void*, int32_t, const void*, int32_t, void**,
                                   int32_t*, int32_t) = nullptr;
  static inline int32_t (*Validate)(const void*, int32_t) = nullptr;
  static inline void (*Free)(void*) = nullptr;
  static inline int32_t (*Version)() = nullptr;
  static inline const qrdaux_symbols* (*Symbols)() = nullptr;
};

TEST_F(QrdauxLibraryTest, OnlyTheFiveExportsAreVisible) {
  ASSERT_NE(Prepare, nullptr);
  ASSERT_NE(Validate, nullptr);
  ASSERT_NE(Free, nullptr);
  ASSERT_NE(Version, nullptr);
  ASSERT_NE(Symbols, nullptr);
  EXPECT_EQ(Version(), 16'777'217);
  EXPECT_EQ(dlsym(Handle, "_ZN6qardoa7helpers6OEM8668InstanceEv"), nullptr);
}

TEST_F(QrdauxLibraryTest, ReserveLeavesRoomBeforeTheJournal) {
  const std::string plain = Journal("", "(1) a");
  EXPECT_EQ(plain.rfind("ЖУРНАЛ", 0), 0u);
  EXPECT_NE(plain.find("ПОЛУЧЕН: 01.01.1970 00:00:00\n"), std::string::npos);
  EXPECT_EQ(Validate(plain.data(), static_cast<int32_t>(plain.size())), 1);
  const std::string reserved = Journal("", "(1) a", 16);
  EXPECT_EQ(reserved.size(), plain.size() + 16);
  EXPECT_EQ(reserved.substr(16), plain);
  EXPECT_EQ(Validate(reserved.data(), static_cast<int32_t>(reserved.size())), 0);
  EXPECT_EQ(Journal("", "(1) a", -7), plain);
}

TEST_F(QrdauxLibraryTest, HeaderInCodePage866WithEitherLineEnd) {
  const std::string crlf = Journal("\x8F\xE0\xA8\xA1\xAE\xE0 1\r\n\xAB\xA8\xAD\xA8\xEF 2\r\n", "");
  EXPECT_EQ(crlf, Journal("\x8F\xE0\xA8\xA1\xAE\xE0 1\n\xAB\xA8\xAD\xA8\xEF 2\n", ""));
  EXPECT_NE(crlf.find("\n\nПрибор 1\nлиния 2\n\n"), std::string::npos);
  EXPECT_NE(Journal("a\rb", "").find("\na\rb\n"), std::string::npos);
  EXPECT_NE(Journal("", "").find("ЗАПИСЕЙ: 0\n"), std::string::npos);
}

TEST_F(QrdauxLibraryTest, TimeIsWrittenAsGiven) {
  EXPECT_NE(Journal("", "", 0, 1'704'067'199).find("ПОЛУЧЕН: 31.12.2023 23:59:59\n"),
            std::string::npos);
}

TEST_F(QrdauxLibraryTest, BreachesOfTheContractAreRefused) {
  const std::string records = "(1) a";
  void* block = reinterpret_cast<void*>(0x1);
  std::int32_t size = 77;
  EXPECT_EQ(Prepare(0, nullptr, 0, nullptr, 5, &block, &size, 0), -1);
  EXPECT_EQ(Prepare(0, nullptr, 0, records.data(), 5, nullptr, &size, 0), -1);
  EXPECT_EQ(Prepare(0, nullptr, 0, records.data(), 5, &block, nullptr, 0), -1);
  EXPECT_EQ(Prepare(0, nullptr, 3, records.data(), 5, &block, &size, 0), -1);
  EXPECT_EQ(Prepare(INT64_MAX, nullptr, 0, records.data(), 5, &block, &size, 0), -1);
  const std::string tooBig = "(80000000) x";
  EXPECT_EQ(Prepare(0, nullptr, 0, tooBig.data(), 12, &block, &size, 0), -1);
  EXPECT_EQ(block, reinterpret_cast<void*>(0x1));
  EXPECT_EQ(size, 77);
  EXPECT_EQ(Validate(nullptr, 0), 0);
  EXPECT_EQ(Validate(nullptr, 10), 0);
  EXPECT_EQ(Validate(records.data(), -1), 0);
  Free(nullptr);
}

TEST_F(QrdauxLibraryTest, ManyThreadsAtOnce) {
  const std::string expected = Journal("h", "(1) a\n(2) b");
  std::vector<std::thread> threads;
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string j = Journal("h", "(1) a\n(2) b");
        good[t] += j == expected && Validate(j.data(), static_cast<int32_t>(j.size())) == 1;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const int g : good) EXPECT_EQ(g, 50);
}

TEST_F(QrdauxLibraryTest, EntryTableOffersTheObjects) {
  const qrdaux_symbols* s = Symbols();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->exports.GetDLLVersion(), 0x01000001);

  const std::string records = "(1A) first\n(1B) second";
  qrdaux_handle reader = s->ElogReader.Create(records.data(), static_cast<int32_t>(records.size()));
  ASSERT_TRUE(s->IsInstance(reader, s->ElogReader.Type()));
  EXPECT_FALSE(s->IsInstance(reader, s->ElogLine.Type()));
  qrdaux_handle line = s->ElogReader.next(reader);
  EXPECT_EQ(s->ElogLine.id(line), 0x1B);
  const char* msg = s->ElogLine.msg(line);
  EXPECT_STREQ(msg, "second");
  s->DisposeString(msg);
  const char* text = s->ElogLine.toString(line);
  EXPECT_STREQ(text, "ElogLine(id=27, msg=second)");
  s->DisposeString(text);
  qrdaux_handle same = s->ElogLine.Create(0x1B, "second");
  EXPECT_TRUE(s->ElogLine.equals(line, same));
  EXPECT_EQ(s->ElogLine.hashCode(line), s->ElogLine.hashCode(same));
  s->DisposeHandle(same);
  s->DisposeHandle(line);

  const char* headerTexts[] = {"Прибор"};
  qrdaux_handle header = s->TextListCreate(headerTexts, 1);
  qrdaux_handle time = s->DateTime.Create(0);
  qrdaux_handle file = s->ElogFile.Create(time, header);
  qrdaux_handle journal = s->ElogFile.build(file, reader);
  ASSERT_NE(journal, nullptr);
  EXPECT_FALSE(s->ElogReader.hasNext(reader));
  EXPECT_EQ(s->ElogReader.next(reader), nullptr);
  qrdaux_handle companion = s->ElogFileCompanion.Instance();
  EXPECT_TRUE(s->ElogFileCompanion.validate(companion, journal));
  // The journal over the first line only: the reader was already past the second.
  const std::string built(static_cast<const char*>(s->ByteArrayData(journal)),
                          static_cast<std::size_t>(s->ByteArraySize(journal)));
  EXPECT_NE(built.find("ЗАПИСЕЙ: 1\n"), std::string::npos);
  EXPECT_NE(built.find("\nПрибор\n"), std::string::npos);
  for (qrdaux_handle h : {header, time, file, journal, companion, reader}) s->DisposeHandle(h);

  qrdaux_handle codec = s->OEM866.Instance();
  qrdaux_handle bytes = s->OEM866.encode(codec, "Ё №€");
  EXPECT_EQ(std::string(static_cast<const char*>(s->ByteArrayData(bytes)), 4), "\xF0 \xFC?");
  const char* decoded = s->OEM866.decode(codec, bytes);
  EXPECT_STREQ(decoded, "Ё №?");
  s->DisposeString(decoded);
  s->DisposeHandle(bytes);
  s->DisposeHandle(codec);

  qrdaux_handle boxed = s->BoxInt64(-5);
  EXPECT_EQ(s->UnboxInt64(boxed), -5);
  s->DisposeHandle(boxed);
}

}  // namespace
