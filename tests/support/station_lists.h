#pragma once

#include <gtest/gtest.h>

#include <string>

#include "list/station_list.h"

// A list read from `text` as the file net.txt, every line of it right.
inline StationList list_of(const std::string& text) {
  StationList list;
  ListReader reader = start_list_input(list, "net.txt");
  read_list_piece(list, reader, text);
  finish_list_input(list, reader);
  EXPECT_EQ(list.wrong_lines, 0u) << text;
  return list;
}
