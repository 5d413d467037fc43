// Says whether each FILE is whole JSON to the lookup's reader: "FILE: accepted" or
// "FILE: refused", a line each. For the comparison with a JSON test suite.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "lookup/json_stream.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    JsonStream json;
    std::string out;
    read_json(json, text, out);
    finish_json(json, out);
    std::printf("%s: %s\n", argv[i], is_complete_json(json) ? "accepted" : "refused");
  }
  return 0;
}
