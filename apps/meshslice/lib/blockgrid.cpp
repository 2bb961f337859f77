/*
 * Writes the block grid of a section: each grid node takes the value of the mesh cell that holds
 * it, so the cells show as blocks. write_block_grid picks the GXF text form or the Geosoft binary
 * form by the name and turns failures into a message. Both forms share one path: column_cells is
 * computed once, then block_row fills one row at a time from the deepest up. Nodes outside the
 * mesh, and air cells, get the form's blank value.
 */
#include "meshslice/lib/blockgrid.hpp"

#include <new>
#include <string>
#include <vector>

#include "grid/geosoft.hpp"
#include "platform/file.hpp"
#include "platform/names.hpp"
#include "platform/output.hpp"
#include "platform/entry.hpp"
#include "platform/system.hpp"
#include "platform/textfile.hpp"
#include "textio/fields.hpp"
#include "textio/layout.hpp"

namespace meshslice {

namespace {

// Column by column, the mesh column that holds the column's centre; a
// centre on a node belongs to the cell on its left.
std::vector<int> column_cells(const mesh::Mesh& m, const mesh::Window& w, std::vector<float>& xs) {
    // Each mesh column is found once here, so block_row needs only the row's depth cell. Example:
    // XMIN 0, DX 10 gives a first centre at 5; with nodes 0, 4 and 12 the search moves from column
    // 1 to column 2 and stops there.
    std::vector<int> idx(static_cast<std::size_t>(w.NCX));
    xs.resize(idx.size());
    // The centres rise with i, so the search resumes from the last column and the whole pass is
    // linear in NCX plus the node count.
    int k = 1;
    for (int i = 1; i <= w.NCX; ++i) {
        const float x = w.XMIN + (static_cast<float>(i) - 0.5f) * w.DX;
        while (k < m.NXN() && x > m.xn(k + 1)) ++k;
        idx[static_cast<std::size_t>(i - 1)] = k;
        xs[static_cast<std::size_t>(i - 1)] = x;
    }
    return idx;
}

// Row j (1 the deepest) of the grid.
void block_row(const mesh::Mesh& m, const mesh::Model& val, const mesh::Window& w, const std::vector<int>& idx,
               const std::vector<float>& xs, int j, float dummy, std::vector<float>& row) {
    // The row starts blank, so any node that is skipped below keeps the blank value.
    row.assign(static_cast<std::size_t>(w.NCX), dummy);
    // Row 1 lies half a cell above ZMAX, the deepest point; depths grow downward, so higher j
    // means shallower rows.
    const float z = w.ZMAX - (static_cast<float>(j) - 0.5f) * w.DZ;
    // A row whose depth falls outside the mesh's node range stays entirely blank.
    if (!(m.zn(1) <= z && z <= m.zn(m.NZN()))) return;
    int k = 1;
    while (k < m.NZN() && z > m.zn(k + 1)) ++k;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Centres on or beyond the outer x nodes stay blank.
        if (!(m.xn(1) < xs[i] && xs[i] < m.xn(m.NXN()))) continue;
        const float v = val(idx[i], k);
        // Air cells take the form's own blank value instead of the air marker.
        row[i] = v == mesh::AIR ? dummy : v;
    }
}

// Any early false return skips commit, so the output is only completed once every row has been
// written.
bool write_binary(const std::string& name, const mesh::Mesh& m, const mesh::Model& val, const mesh::Window& w,
                  float ZTOP, float VMIN, float VMAX) {
    plat::OutputFile f;
    if (!f.create(name)) return false;
    const geosoft::Header h =
        geosoft::system_header(w.NCX, w.NCZ, 1, w.DX, w.DZ, w.XMIN, ZTOP - w.ZMAX, VMIN, VMAX);
    if (!geosoft::write_header(f.fd(), h)) return false;
    std::vector<float> xs, row;
    const std::vector<int> idx = column_cells(m, w, xs);
    for (int j = 1; j <= w.NCZ; ++j) {
        block_row(m, val, w, idx, xs, j, geosoft::BLANK, row);
        geosoft::floats_to_file(row);
        if (!f.write_all(row.data(), row.size() * sizeof(float))) return false;
    }
    return f.commit();
}

// Each header key is written on one line and its value on the next; the rows follow #GRID in the
// same deepest-first order as the binary form.
bool write_gxf(const std::string& name, const mesh::Mesh& m, const mesh::Model& val, const mesh::Window& w,
               float ZTOP, float VMIN, float VMAX) {
    plat::TextWriter out;
    if (!out.open(name)) return false;
    auto pair = [&](const char* key, const std::string& value) {
        out.write_line(key);
        out.write_line(value);
    };
    pair("#POINTS ", textio::fmt_I(w.NCX, 6));
    pair("#ROWS ", textio::fmt_I(w.NCZ, 6));
    pair("#PTSEPARATION ", textio::fmt_F(w.DX, 10, 2));
    pair("#RWSEPARATION ", textio::fmt_F(w.DZ, 10, 2));
    pair("#ROTATION ", textio::fmt_F(0.0, 10, 2));
    pair("#SENSE ", textio::fmt_I(1, 6));
    pair("#XORIGIN ", textio::fmt_F(w.XMIN, 10, 2));
    pair("#YORIGIN ", textio::fmt_F(ZTOP - w.ZMAX, 10, 2));
    pair("#ZMINIMUM ", textio::fmt_E(VMIN, 13, 6));
    pair("#ZMAXIMUM ", textio::fmt_E(VMAX, 13, 6));
    pair("#DUMMY ", textio::fmt_F(GXF_DUMMY, 10, 2));
    out.write_line("#GRID ");
    // The five-value layout is repeated across each row, so a row of 12 values becomes lines of 5,
    // 5 and 2.
    const textio::Layout row_layout("(5(1X,E13.6))");
    std::vector<float> xs, row;
    const std::vector<int> idx = column_cells(m, w, xs);
    std::vector<textio::Item> items;
    // Writing stops at the first failed line; close then reports whether the whole grid was
    // written.
    for (int j = 1; j <= w.NCZ && out.ok(); ++j) {
        block_row(m, val, w, idx, xs, j, GXF_DUMMY, row);
        items.assign(row.begin(), row.end());
        textio::write(out, row_layout.format(items));
    }
    return out.close();
}

}  // namespace

bool is_gxf_name(const std::string& name) {
    const std::string base = plat::base_part(name);
    // Only the base part is checked, so a folder named with .gxf does not count. A mixed-case
    // ending such as ".Gxf" does not match.
    return base.find(".GXF") != std::string::npos || base.find(".gxf") != std::string::npos;
}

std::string block_grid_name(const std::string& pass_name) {
    return plat::name_prefixed(plat::name_replace_extension(pass_name, ".gxf", ".grd"), "Mesh_");
}

bool write_block_grid(const std::string& name, const mesh::Mesh& m, const mesh::Model& val, const mesh::Window& w,
                      float ZTOP, float VMIN, float VMAX, std::string& why) {
    bool ok = false;
    try {
        // When the writer returns false it already holds the reason; here it is turned into a
        // single output-failure message.
        ok = is_gxf_name(name) ? write_gxf(name, m, val, w, ZTOP, VMIN, VMAX)
                               : write_binary(name, m, val, w, ZTOP, VMIN, VMAX);
        if (!ok) why = plat::output_failure(plat::OutputStep::Write, "block grid", name);
    } catch (const std::bad_alloc&) {
        // The column index and the row buffer hold one entry per column.
        why = " not enough memory for a block grid of " + std::to_string(w.NCX) + " columns : " + name;
    }
    // A grid not made whole leaves nothing of itself; a file that stood at
    // the name before stays.
    return ok;
}

}  // namespace meshslice
