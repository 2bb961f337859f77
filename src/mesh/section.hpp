// Gridding a mesh section: the point file of a run and the gridder call.
#pragma once

#include <string>

#include "mesh/window.hpp"
#include "minc/context.hpp"

namespace mesh {

// Null value handed to the gridder and the mask: the grid blank itself, so
// that no real value (a zero chargeability, a resistivity of 1) is taken
// for a missing one.
inline constexpr float GRID_NULL = -1.0E32f;

// The run's point file: a name of its own in the current directory
// ("tmpdat" and four digits, ".tmp"), taken exclusively so that runs in one
// directory do not share it, and removed when the object goes (also when
// the run ends on an error, for an object of static storage).
class PointWorkFile {
public:
    PointWorkFile() = default;
    PointWorkFile(const PointWorkFile&) = delete;
    PointWorkFile& operator=(const PointWorkFile&) = delete;
    ~PointWorkFile() { remove(); }
    // False when no name could be taken.
    bool reserve();
    void remove();
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// One section grid by minimum curvature over the frame, from channel
// `channel` of the `nchan` channels of the point file, with the value
// transform IGLOG (2 natural logarithm, 1 none). False, with a message
// naming the grid and the gridder's status, when the grid was not made in
// full.
bool make_section_grid(const MincEdition& edition, const std::string& grid, const SquareFrame& frame,
                       float radius, const std::string& points, int channel, int nchan, int iglog,
                       std::string& message);

}  // namespace mesh
