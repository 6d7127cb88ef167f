// UTF-8 text encodings for text files. Text in memory is already UTF-8, so encoding is the
// identity; the encodings differ only in the preamble written at the start of a file.
#pragma once

#include <string>
#include <string_view>

namespace qardoa {

class TUTF8Encoding {
 public:
  virtual ~TUTF8Encoding() = default;
  // Bytes written before the text: the byte-order mark.
  virtual std::string GetPreamble() const { return "\xEF\xBB\xBF"; }
  std::string GetBytes(std::string_view Text) const { return std::string(Text); }
};

// UTF-8 without a byte-order mark.
class TUTF8NoBOMEncoding : public TUTF8Encoding {
 public:
  std::string GetPreamble() const override { return {}; }
};

// Writes Text into the file Path (replacing it) with the encoding's preamble first.
// Raises ESystemException when the file cannot be written.
void SaveTextToFile(const std::string& Path, std::string_view Text,
                    const TUTF8Encoding& Encoding);

}  // namespace qardoa
