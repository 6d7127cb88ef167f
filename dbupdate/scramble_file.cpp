// Build step: writes a file scrambled with the update library's scrambler, the form in
// which the library carries its action templates.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dbupdate/qrddbupdate/scrambler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <input> <output>\n", argv[0]);
    return 2;
  }
  std::ifstream In(argv[1], std::ios::binary);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (!In.good() && !In.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::ofstream Out(argv[2], std::ios::binary | std::ios::trunc);
  Out << qardoa::dbup::ScrambleText(Text);
  Out.close();
  if (!Out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
