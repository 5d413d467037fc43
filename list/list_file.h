#pragma once

#include <cstdint>
#include <string_view>

#include "cli/inputs.h"
#include "list/station_list.h"

// Reads `file`, the list input called `name` in messages, into `list` to its end through
// `buffer`, every line checked as the list reader checks it; sets `input` to the input's number
// among the list's inputs. Returns false, with the reason in errno, when a read fails.
inline bool read_list_file(StationList& list, InputFile& file, const char* name,
                           InputBuffer& buffer, std::uint32_t& input) {
  ListReader reader = start_list_input(list, name);
  input = reader.input;
  const bool read = read_pieces(file, buffer, [&](std::string_view piece, bool) {
    read_list_piece(list, reader, piece);
    return true;
  });
  if (read) {
    finish_list_input(list, reader);
  }
  return read;
}
