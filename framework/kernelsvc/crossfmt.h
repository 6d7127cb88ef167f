// One reader and one writer interface over JSON and XML, so that a text interface
// can accept and answer either format with the same code.
//
// A reader answers the value at a path of element names ("root", "data",
// "items", "item[1]", "id"); a path to a missing value answers null. A writer
// emits groups, lists and named values; freeing it closes whatever is still open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "framework/base/exceptions.h"

namespace qardoa {

// A value read or written: null (std::monostate), boolean, integer, real or text.
using TCrossValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

bool CrossValueIsNull(const TCrossValue& V);
// Text form: empty for null, "true"/"false", decimal numbers, the text itself.
std::string CrossValueToText(const TCrossValue& V);

// Misuse of a writer ("Bad container") or malformed reader input.
class ECrossfmtException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(ECrossfmtException)
  using Exception::Exception;
};

class ACrossfmtParser {
 public:
  virtual ~ACrossfmtParser() = default;

  // The value at Path, or null when there is none.
  TCrossValue GetValue(const std::vector<std::string>& Path);
  // True when the value is neither null nor empty.
  bool GetValue(const std::vector<std::string>& Path, TCrossValue& AValue);

  // The last path asked for, its elements joined with " -> ".
  const std::string& LastPath() const { return fLastPath; }

 protected:
  struct PathElement {
    std::string Name;
    int64_t Index = -1;  // the last bracketed number, or -1
  };
  // Splits one element as "^(\w+)(?:\[(\d+)\])*"; false when it does not match.
  static bool SplitElement(std::string_view Element, PathElement& Out);

  virtual TCrossValue DoGetValue(const std::vector<std::string>& Path) = 0;

 private:
  std::string fLastPath;
};

class TJsonCrossfmtParser : public ACrossfmtParser {
 public:
  // Reads the whole input; malformed JSON raises ECrossfmtException.
  explicit TJsonCrossfmtParser(std::string_view AStream);

  // The JSON path that the elements after the root name give ("data.items[1].id"),
  // or false when an element does not match.
  static bool BuildJsonPath(const std::vector<std::string>& Path, std::string& JsonPath);

 protected:
  TCrossValue DoGetValue(const std::vector<std::string>& Path) override;

 private:
  nlohmann::json fJson;
};

class TXmlCrossfmtParser : public ACrossfmtParser {
 public:
  // Loads the document at once; a syntax error raises EXmlSyntaxException.
  explicit TXmlCrossfmtParser(std::string_view AStream);

 protected:
  TCrossValue DoGetValue(const std::vector<std::string>& Path) override;

 private:
  pugi::xml_document fXml;
};

class ACrossfmtPrinter {
 public:
  virtual ~ACrossfmtPrinter() = default;
  virtual ACrossfmtPrinter& BeginGroup(std::string_view AKey) = 0;
  virtual ACrossfmtPrinter& EndGroup() = 0;
  virtual ACrossfmtPrinter& BeginList(std::string_view AKey) = 0;
  virtual ACrossfmtPrinter& EndList() = 0;
  virtual ACrossfmtPrinter& AddElement(std::string_view AKey, const TCrossValue& AValue) = 0;
  virtual std::string ContentType() const = 0;
};

// Writes compact JSON into AStream. Keys of top-level containers and of values
// inside lists are dropped; a key or value where none may stand raises
// "Bad container".
class TJsonCrossfmtPrinter : public ACrossfmtPrinter {
 public:
  explicit TJsonCrossfmtPrinter(std::string& AStream, bool EndOnFree = true);
  ~TJsonCrossfmtPrinter() override;

  ACrossfmtPrinter& BeginGroup(std::string_view AKey) override;
  ACrossfmtPrinter& EndGroup() override;
  ACrossfmtPrinter& BeginList(std::string_view AKey) override;
  ACrossfmtPrinter& EndList() override;
  ACrossfmtPrinter& AddElement(std::string_view AKey, const TCrossValue& AValue) override;
  std::string ContentType() const override { return "application/json"; }

 private:
  enum class Container { Object, Array };
  void BeginContainer(std::string_view AKey, Container Kind);
  void EndContainer(Container Kind);
  void WriteName(std::string_view AKey);

  bool fEndOnFree;
  std::string& fStream;
  std::vector<Container> fOpen;
  bool fFirstInContainer = true;
  bool fDone = false;  // the top-level container has been closed
};

// Writes XML without declaration or line breaks into AStream. Values are written
// as escaped text, so outside text cannot break the document.
class TXmlCrossfmtPrinter : public ACrossfmtPrinter {
 public:
  explicit TXmlCrossfmtPrinter(std::string& AStream, bool EndOnFree = true, bool SelfClosing = true);
  ~TXmlCrossfmtPrinter() override;

  ACrossfmtPrinter& BeginGroup(std::string_view AKey) override;
  ACrossfmtPrinter& EndGroup() override;
  ACrossfmtPrinter& BeginList(std::string_view AKey) override;
  ACrossfmtPrinter& EndList() override;
  ACrossfmtPrinter& AddElement(std::string_view AKey, const TCrossValue& AValue) override;
  std::string ContentType() const override { return "application/xml"; }

 private:
  void BeginNode(std::string_view AKey);
  void EndNode();
  void FinishStartTag();

  bool fEndOnFree;
  bool fSelfClosing;
  std::string& fStream;
  std::vector<std::string> fNodes;
  bool fCloseNode = false;
};

}  // namespace qardoa
