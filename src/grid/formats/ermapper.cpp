// Header reader (not yet written: reports status -9999).
#include "grid/formats/format.hpp"

template <typename Real>
void read_header_ermapper(HeaderJob<Real>& job) {
    job.IERR = -9999;  // not yet available
}

template void read_header_ermapper<float>(HeaderJob<float>&);
template void read_header_ermapper<double>(HeaderJob<double>&);
