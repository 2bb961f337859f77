/*
 * Resamples a grid file onto a new regular grid: each output node is mapped back through a
 * rotation, scaling and shift to a position in the input, and it takes the value that
 * rotgrid::blend gives there. GEOROT (float geometry) and GEOSOFT_ROT (double geometry) both
 * forward to one template. The template checks its arguments before opening anything, then opens
 * the input and creates the output with a header. It fills ZOUT one row at a time from the bottom,
 * writes each row, and ends with out.finish. ZOUT is reused as the row buffer, so it holds only
 * the last row on return.
 */
#include "minc/georot.hpp"

#include <cmath>
#include <initializer_list>

#include "minc/rotgrid.hpp"
#include "platform/entry.hpp"
#include "platform/system.hpp"

namespace {

// Stops at the first NaN or infinity; an empty list counts as finite.
template <class T>
bool all_finite(std::initializer_list<T> v) {
    for (T a : v)
        if (!std::isfinite(a)) return false;
    return true;
}

// Rejects zero and non-finite values, so the divisions in the node loop always give finite
// positions.
template <class T>
bool usable_divisor(T d) {
    return d != 0 && std::isfinite(d);
}

// Both editions and both precisions: each output node mapped back by the
// rotation, scaling and shift, then given the kernel's value.
template <class T>
void rotate(const std::string& INFILE, const std::string& OUTFIL, T DELXI, T DELYI, T XI, T YI, int NCI, int NRI,
            T DELXO, T DELYO, T XO, T YO, int NCO, int NRO, std::span<float> ZOUT, float ROTANG, T XORNEW, T YORNEW,
            T XOROLD, T YOROLD, T XSCALE, T YSCALE, int IDIR, float DATMIN, float DATMAX, int& IERR,
            GeorotEdition edition, const plat::FinishStep& FINISH = {}, int INHANDLE = -1, int OUTHANDLE = -1) {
    const bool ipd = edition == GeorotEdition::Ipdgrids;
    if (!usable_divisor(DELXI) || !usable_divisor(DELYI) || !usable_divisor(XSCALE) || !usable_divisor(YSCALE) ||
        !all_finite<T>({XI, YI, DELXO, DELYO, XO, YO, XORNEW, YORNEW, XOROLD, YOROLD}) || !std::isfinite(ROTANG) ||
        NCO < 0 || NRO < 0) {
        // Every check runs before either file is opened, so a rejected call touches no file.
        IERR = kGeoBadGeometry;
        return;
    }
    if (ZOUT.size() < static_cast<std::size_t>(NCO)) {
        IERR = kGeoArrayTooSmall;
        return;
    }
    // The angle in single precision, with pi one step below its nearest float.
    const float theta = ROTANG * 3.1415925f / 180.0f;
    // The sine and cosine come from a float angle even when T is double. At 90 degrees cos is
    // small but not exactly 0, because pi/2 cannot be stored exactly.
    const T srot = std::sin(theta), crot = std::cos(theta);

    rotgrid::Input in;
    // With a caller-held handle the input is read through that handle; otherwise it is opened by
    // name. The flag is off for the ipdgrids edition.
    IERR = INHANDLE >= 0 ? in.open(INHANDLE, INFILE, NCI, NRI, !ipd, !ipd) : in.open(INFILE, NCI, NRI, !ipd, !ipd);
    if (IERR != 0) return;
    rotgrid::Output out;
    // The element size is taken from the input (in.nbyt), so the output keeps the input's type.
    const auto header = rotgrid::output_header(in.nbyt, NCO, NRO, IDIR, static_cast<double>(DELXO),
                                               static_cast<double>(DELYO), static_cast<double>(XO),
                                               static_cast<double>(YO), DATMIN, DATMAX);
    IERR = OUTHANDLE >= 0 ? out.create(OUTHANDLE, header) : out.create(OUTFIL, in.name, header);
    if (IERR != 0) return;

    // Row J = 1 is the bottom row of the output, at y = YO.
    for (int J = 1; J <= NRO; ++J) {
        const T y = YO + static_cast<T>(J - 1) * DELYO;
        const T dy = y - YORNEW;
        for (int I = 1; I <= NCO; ++I) {
            const T x = XO + static_cast<T>(I - 1) * DELXO;
            const T dx = x - XORNEW;
            // Example with ROTANG 0 (srot 0, crot 1): XO 10, XORNEW 10, DELXO 1, XSCALE 2, XOROLD
            // 0 and I = 3 give x = 12, dx = 2 and s = 1. With XI 0 and DELXI 0.5 this gives u = 2.
            const T s = (dx * crot - dy * srot) / XSCALE + XOROLD;
            const T t = (dx * srot + dy * crot) / YSCALE + YOROLD;
            const T u = (s - XI) / DELXI, v = (t - YI) / DELYI;
            // blend reports its status through IERR. IERR is checked only once the whole row has
            // been computed.
            ZOUT[static_cast<std::size_t>(I - 1)] = rotgrid::blend<T>(in, u, v, !ipd, IERR);
        }
        if (IERR != 0) return;
        // Only the first NCO values are written, even if ZOUT is longer.
        if ((IERR = out.write_row(J, ZOUT.first(static_cast<std::size_t>(NCO)))) != 0) return;
        if (!ipd) plat::sleep_ms(10);
    }
    // The finish step's status becomes the status of the whole call.
    IERR = out.finish(FINISH);
}

}  // namespace

void GEOROT(const std::string& INFILE, const std::string& OUTFIL, float DELXI, float DELYI, float XI, float YI,
            int NCI, int NRI, float DELXO, float DELYO, float XO, float YO, int NCO, int NRO, std::span<float> ZOUT,
            float ROTANG, float XORNEW, float YORNEW, float XOROLD, float YOROLD, float XSCALE, float YSCALE,
            int IDIR, float /*DVAL*/, float DATMIN, float DATMAX, int& IERR, GeorotEdition edition,
            const plat::FinishStep& FINISH, int INHANDLE, int OUTHANDLE) {
    rotate<float>(INFILE, OUTFIL, DELXI, DELYI, XI, YI, NCI, NRI, DELXO, DELYO, XO, YO, NCO, NRO, ZOUT, ROTANG,
                  XORNEW, YORNEW, XOROLD, YOROLD, XSCALE, YSCALE, IDIR, DATMIN, DATMAX, IERR, edition, FINISH,
                  INHANDLE, OUTHANDLE);
}

void GEOSOFT_ROT(const std::string& INFILE, const std::string& OUTFIL, double DELXI, double DELYI, double XI,
                 double YI, int NCI, int NRI, double DELXO, double DELYO, double XO, double YO, int NCO, int NRO,
                 std::span<float> ZOUT, float ROTANG, double XORNEW, double YORNEW, double XOROLD, double YOROLD,
                 double XSCALE, double YSCALE, int IDIR, float /*DVAL*/, float DATMIN, float DATMAX, int& IERR) {
    // This entry point always runs the Current edition, with no finish step and no caller-held
    // handles.
    rotate<double>(INFILE, OUTFIL, DELXI, DELYI, XI, YI, NCI, NRI, DELXO, DELYO, XO, YO, NCO, NRO, ZOUT, ROTANG,
                   XORNEW, YORNEW, XOROLD, YOROLD, XSCALE, YSCALE, IDIR, DATMIN, DATMAX, IERR,
                   GeorotEdition::Current);
}
