/*
 * Turns items into free-format lines through free_line or FreeLine and writes each finished line
 * with plat::say, one call per line.
 */
#include "textio/console.hpp"

#include "platform/console.hpp"
#include "textio/freeformat.hpp"

namespace textio {

void say_free(std::initializer_list<Item> items) { plat::say(free_line(items)); }

void say_free(const Item& item) { say_free({item}); }

void blank_line() { plat::say(FreeLine().str()); }

// Four separate say_free calls, so each range and each count lands on its own console line.
void say_grid_size(float xmin, float xmax, long long nc, float zmin, float zmax, long long nr) {
    say_free({" x range to output : ", xmin, xmax});
    say_free({" number of x cells : ", nc});
    say_free({" z range to output : ", zmin, zmax});
    say_free({" number of z cells : ", nr});
}

}  // namespace textio
