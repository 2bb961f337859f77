/*
 * Reads a grid's header into the IGR, RGR and PIXSTR record, for a named file or for a handle the
 * caller holds open. Recognition::run checks the name, runs grdhdr_entry and picks the format
 * code, by extension or else by content. read_header then opens the file or its side file, presets
 * the record and passes a HeaderJob to the reader for that code. Every public entry ends with
 * grdhdr_exit, whatever the status. grid_companion_files lists the extra file that goes with a
 * format.
 */
#include "grid/grdrdh.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "grid/formats/ermapper.hpp"
#include "grid/formats/table.hpp"
#include "grid/grdhdr_steps.hpp"
#include "platform/blanks.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"

namespace {

using namespace grdfmt;

// The name as the routine uses it (plat::name_to_nul), or a failure status.
int take_name(std::string_view GRID, GrdEdition edition, std::string& name) {
    // The contouring edition refuses only a name that starts with NUL. An empty or blank name is
    // not refused here.
    const bool isoline = edition == GrdEdition::Isoline;
    if (isoline) {
        if (!GRID.empty() && GRID[0] == '\0') return kErrIsolineNul;
    } else if (GRID.empty() || GRID[0] == '\0' || plat::is_blank(GRID)) {
        return kErrBlankName;
    }
    name = plat::name_to_nul(GRID);
    // A name holding a NUL is accepted whatever the length of the converted name.
    if (GRID.find('\0') != std::string_view::npos) return 0;
    return name.size() <= 1 ? kErrShortName : 0;
}

// Per-call state: references to the caller's record and status, plus what recognition learns
// (name, probe bytes, Surfer text flag), which read_header passes on.
template <typename Real>
struct Recognition {
    std::string_view GRID;
    Igr& IGR;
    RgrT<Real>& RGR;
    Pixstr& PIXSTR;
    int& IERR;
    GrdEdition edition;
    int held = -1;  // the handle of a grid the caller holds open; -1: the grid is named
    std::string name{};
    std::array<unsigned char, kGridProbeBytes> probe{};
    bool have_probe = false;
    bool surfer_text = false;

    // The format code into IGR(1), from the extension (elevation tiles also by
    // their size) or else from the content; or a failure status.
    int recognise() {
        // An extension rule wins over content. With a size rule, the file size (found by seeking
        // to the end) picks the elevation code, and a size that matches none gives kErrUnknown.
        if (const ExtensionRule* rule = match_extension(name, edition)) {
            int code = rule->code;
            if (rule->size_rule != SizeRule::None) {
                plat::ByteFile f = plat::ByteFile::open(name, plat::Access::Read);
                const std::int64_t size = f.is_open() ? f.seek(0, plat::Whence::End) : -1;
                if (size < 0) return kErrShortFile;
                code = elevation_code_by_size(size, rule->size_rule);
                if (code == 0) return kErrUnknown;
            }
            IGR(igr::FORMAT) = code;
            // A negative data_start leaves IGR(4) as the caller set it.
            if (rule->data_start >= 0) IGR(igr::DATA_START) = rule->data_start;
            return 0;
        }
        return recognise_by_content();
    }

    // The first kGridProbeBytes bytes go through the content tests in their order; the
    // first that holds decides, else the caller's preset code is kept.
    int recognise_by_content() {
        plat::ByteFile f;
        // f is opened only for a named grid. A held handle is rewound to 0 and read directly.
        if (held < 0) f = plat::ByteFile::open(name, plat::Access::Read);
        const int fd = held >= 0 ? held : f.fd();
        if (fd < 0 || plat::seek_handle(fd, 0, plat::Whence::Start) != 0 ||
            !plat::read_exact(fd, probe.data(), probe.size()))
            return kErrShortFile;
        have_probe = true;
        ProbeContext c{.probe = probe, .edition = edition, .single_precision = sizeof(Real) == sizeof(float)};
        for (const ContentTest& test : content_tests(edition)) {
            const bool holds = test.holds(c);
            // A test may report extents even when it does not hold. They go into RGR(1..6) at
            // once, so extents from a later test overwrite them.
            if (c.have_extents) {
                for (int k = 0; k < 6; ++k) RGR(rgr::XMIN + k) = static_cast<Real>(c.extents[static_cast<std::size_t>(k)]);
                c.have_extents = false;
            }
            // A nonzero status from any test ends recognition, even before a test holds.
            if (c.status != 0) return c.status;
            if (holds) {
                IGR(igr::FORMAT) = test.code;
                if (test.code == 2) IGR(igr::BANDS) = c.variant;
                surfer_text = c.surfer_text;
                return 0;
            }
        }
        // When no test holds, a code the caller already put in IGR(1) is kept.
        return IGR(igr::FORMAT) != 0 ? 0 : kErrUnknown;
    }

    // Open the grid file or its side file, preset the record, run the reader.
    // Every open is checked: one that fails leaves the stage code as status.
    void read_header() {
        const int code = IGR(igr::FORMAT);
        const bool side = has_side_file(code, edition);
        std::string header_name = name;
        if (side) {
            header_name = side_file_name(name);
            // A held handle cannot supply a side file, so it fails with kErrNoSideFile.
            if (held >= 0 || plat::file_at(header_name) != plat::Look::Yes) {
                IERR = kErrNoSideFile;
                return;
            }
        }
        // Neither formats 16 and 17 with DATA_START 0 nor a held grid are opened here.
        const bool srtm = (code == 16 || code == 17) && IGR(igr::DATA_START) == 0;
        plat::ByteFile file;
        if (!srtm && held < 0) {
            // IERR takes the stage code before the open, so a failed open leaves it as the status.
            // After a successful open of the main file it is reset to 0, but a side file's stage
            // code stays in IERR when the reader starts.
            IERR = open_stage(code, side);
            file = plat::ByteFile::open(header_name, plat::Access::Read);
            if (!file.is_open()) return;  // the stage code stays as the status
            if (!side) IERR = 0;
        }
        // The presets come after a successful open and before the reader, so only the slots the
        // reader fills lose their preset values.
        grdhdr_presets(RGR, edition);
        HeaderJob<Real> job{.name = name, .fd = held >= 0 ? held : file.fd(), .probe = probe,
                            .have_probe = have_probe, .surfer_text = surfer_text, .edition = edition, .IGR = IGR,
                            .RGR = RGR, .PIXSTR = PIXSTR, .IERR = IERR};
        // The contouring edition knows formats 1 to 11 only; a code that no
        // reader takes completes after the presets.
        const int known = edition == GrdEdition::Isoline && code > 11 ? 0 : code;
        // Code 15, any unlisted code, and any code above 11 in the contouring edition fall to
        // default: the record keeps its presets and IERR is left as it stands.
        switch (known) {
            case 1: read_header_ermapper(job); break;
            case 2: read_header_geosoft(job); break;
            case 3: read_header_gxf(job); break;
            case 4: read_header_pcidsk(job); break;
            case 5: case 6: case 9: case 18: read_header_esri(job); break;
            case 7: read_header_chargrid(job); break;
            case 8: case 10: case 11: case 12: case 19: case 20: case 22: read_header_binary(job); break;
            case 13: case 14: read_header_surfer(job); break;
            case 16: case 17: read_header_elevation(job); break;
            case 21: read_header_netcdf(job); break;
            default: break;
        }
        // The file closes here, before the exit steps.
    }

    void run() {
        IERR = 0;
        // A held handle has no name to test or extension to match, so only the content tests can
        // set the format.
        if (held >= 0) {
            grdhdr_entry(IGR, edition);
            if (const int status = recognise_by_content(); status != 0) {
                IERR = status;
                return;
            }
            read_header();
            return;
        }
        int status = take_name(GRID, edition, name);
        // A blank name returns before grdhdr_entry, so IGR(10..13) keep the caller's values. A
        // short name still passes through the entry step.
        if (status == kErrBlankName) {
            IERR = status;
            return;
        }
        grdhdr_entry(IGR, edition);
        // kErrShortName skips the existence check and recognition, and becomes the status.
        if (status == 0 && plat::file_at(name) != plat::Look::Yes) status = kErrNoFile;
        if (status == 0) status = recognise();
        if (status != 0) {
            IERR = status;
            return;
        }
        read_header();
    }
};

}  // namespace

template <typename Real>
void grdrdh_edition(std::string_view GRID, Igr& IGR, RgrT<Real>& RGR, Pixstr& PIXSTR, int& IERR,
                    GrdEdition edition) {
    Recognition<Real> r{.GRID = GRID, .IGR = IGR, .RGR = RGR, .PIXSTR = PIXSTR, .IERR = IERR, .edition = edition};
    r.run();
    // This runs for every status run() leaves, failures included.
    grdhdr_exit(IGR, RGR, edition);
}

template void grdrdh_edition<float>(std::string_view, Igr&, RgrT<float>&, Pixstr&, int&, GrdEdition);
template void grdrdh_edition<double>(std::string_view, Igr&, RgrT<double>&, Pixstr&, int&, GrdEdition);

void GRDRDH(std::string_view GRID, Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR) {
    grdrdh_edition(GRID, IGR, RGR, PIXSTR, IERR, GrdEdition::Current);
}

void GRDRDH(int LGRSFL, Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR) {
    // A negative handle skips recognition but still clears the entry slots and runs the exit
    // steps.
    if (LGRSFL < 0) {
        grdhdr_entry(IGR);
        IERR = kErrShortFile;
    } else {
        // A held handle is read into the float record only.
        Recognition<float> r{.GRID = {}, .IGR = IGR, .RGR = RGR, .PIXSTR = PIXSTR, .IERR = IERR,
                             .edition = GrdEdition::Current, .held = LGRSFL};
        r.run();
    }
    grdhdr_exit(IGR, RGR, GrdEdition::Current);
}

void READ_GRID_HEADER(std::string_view GRID, Igr& IGR, Rgr8& RGR, Pixstr& PIXSTR, int& IERR) {
    grdrdh_edition(GRID, IGR, RGR, PIXSTR, IERR, GrdEdition::Current);
}

void GRDRDH_ISOLINE(std::string_view GRID, Igr& IGR, Rgr& RGR, Pixstr& PIXSTR, int& IERR) {
    grdrdh_edition(GRID, IGR, RGR, PIXSTR, IERR, GrdEdition::Isoline);
}

std::vector<std::string> grid_companion_files(std::string_view GRID, int CODE, GrdEdition edition) {
    const std::string name = plat::name_to_nul(GRID);
    // A side-file format reports only its side file. Code 1 reports its data file when
    // ermapper_data_file gives a non-empty name. Any other code gives an empty list.
    if (grdfmt::has_side_file(CODE, edition)) return {grdfmt::side_file_name(name)};
    if (CODE == 1) {
        std::string data = grdfmt::ermapper_data_file(name);
        if (!data.empty()) return {data};
    }
    return {};
}
