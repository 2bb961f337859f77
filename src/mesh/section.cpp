#include "mesh/section.hpp"

#include "minc/minc.hpp"
#include "platform/file.hpp"
#include "platform/scratch.hpp"

namespace mesh {

bool PointWorkFile::reserve() {
    remove();
    std::string name = "tmpdat";
    int n = 0;
    plat::ScratchStatus ierr = plat::ScratchStatus::Ok;
    SCRNAME(name, n, ierr);
    if (ierr != plat::ScratchStatus::Ok) return false;
    name_ = name;
    return true;
}

void PointWorkFile::remove() {
    if (!name_.empty()) plat::delete_file(name_);
    name_.clear();
}

bool make_section_grid(const MincEdition& edition, const std::string& grid, const SquareFrame& f, float radius,
                       const std::string& points, int channel, int nchan, int iglog, std::string& message) {
    message.clear();
    float datmin = 0.0f, datmax = 0.0f;
    int ierr = 0;
    MINC(edition, grid + '\0', f.XO, f.YO, f.D, f.D, f.NC, f.NR, radius, points + '\0', channel, GRID_NULL,
         nchan, iglog, 1, datmin, datmax, 0.0f, ierr);
    if (ierr == 0) return true;
    if (ierr > 0) {
        // The blanking beyond the search radius did not finish: the gridder
        // does not put such a grid in place, and a file that stood at the
        // name before is the user's and stays.
        message = " grid not blanked beyond the search radius (gridder status " + std::to_string(ierr) +
                  ") : " + grid;
    } else {
        message = " grid not made (gridder status " + std::to_string(ierr) + ") : " + grid;
    }
    return false;
}

}  // namespace mesh
