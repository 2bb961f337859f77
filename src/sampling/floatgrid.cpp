/*
 * Opens a float grid through FloatRows and maps the outcome to the shared sampling codes 0,
 * kCannotOpen or kNotFloatGrid.
 */
#include "sampling/floatgrid.hpp"

namespace sampling {

int open_float_grid(grdrow::FloatRows& grid, const std::string& name, plat::Access access, std::int64_t ncols,
                    std::int64_t nrows) {
    switch (grid.open(name, access, ncols, nrows)) {
        case grdrow::FloatRows::Status::CannotOpen: return kCannotOpen;
        case grdrow::FloatRows::Status::ShortFile: return kNotFloatGrid;
        case grdrow::FloatRows::Status::Ok: break;
    }
    // A file that opens but whose header disagrees with ncols by nrows counts as not a float grid;
    // the sense that header_matches fills is ignored.
    int sense = 0;
    return grid.header_matches(ncols, nrows, sense) ? 0 : kNotFloatGrid;
}

}  // namespace sampling
