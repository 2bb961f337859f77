// Free-format lines on the console, as every program writes them.
#pragma once

#include <initializer_list>

#include "textio/item.hpp"

namespace textio {

// Write one free-format line of the items to standard output.
void say_free(std::initializer_list<Item> items);
void say_free(const Item& item);

// Write the empty free-format line (a single blank) to standard output.
void blank_line();

// The size of the grid about to be made, four lines: the x range, the number
// of x cells, the z range and the number of z cells.
void say_grid_size(float xmin, float xmax, long long nc, float zmin, float zmax, long long nr);

}  // namespace textio
