// Tracing of one contour level through the converted grid.
//
// For a level L, CONTLEV walks the row runs of the valid cells in table
// order, keeps a band of four grid rows around the current cell row with L
// subtracted, extrapolates blank neighbours of the valid region (CONTPAD)
// and starts a piece at every sign change on the edges of a run's cells.
// CONTTRC follows a piece through its cell row; pieces that end on a crossing
// shared with a neighbouring cell row go to the spool, complete lines are
// written at once. At the end of the level the spool is joined.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "contour/contseg.hpp"
#include "contour/contwrt.hpp"
#include "contour/spool.hpp"
#include "grid/geosoft.hpp"

namespace contour {

// The converted grid in memory: NX x NY values, top row first.
struct GridView {
    int NX = 0, NY = 0;
    std::span<const float> values;
    float BLANK = geosoft::BLANK;
    // Map geometry: x of column 1, y of grid row 1 (the top row), spacings.
    float xmin = 0.0f, ymax = 0.0f, DX = 1.0f, DY = 1.0f;
};

enum class Side { Left, Right, Top, Bottom };

class LevelTracer {
public:
    LevelTracer(const GridView& grid, const ContRuns& runs, PieceSpool& spool);

    // Traces level L, labelled LABEL, completely: every piece is written,
    // spooled or dropped, and the spool is joined at the end when any piece
    // was spooled.
    void CONTLEV(float L, std::string_view LABEL);

private:
    struct Crossing {
        float F, G;  // column and grid row, in node units
    };
    // Crossing mark of a horizontal edge, valid while its stamp is current.
    struct Mark {
        std::uint32_t stamp = 0;
        std::uint8_t state = 0;
        float F = 0.0f;
    };
    static constexpr std::uint8_t kKnown = 1;   // position stored (a bottom crossing, or a top one from above)
    static constexpr std::uint8_t kTraced = 2;  // a piece of this cell row used the top crossing

    // Value of column c in band row k, loading its block on first use.
    float& band(int c, int k) {
        const std::size_t kk = static_cast<std::size_t>(k - 1), b = static_cast<std::size_t>(c) / kLoad;
        if (!loaded_[kk][b]) load_block(kk, b);
        return rows_[kk][static_cast<std::size_t>(c)];
    }
    void load_block(std::size_t kk, std::size_t b);
    void set_row(std::size_t kk, int J);
    // Calls start(c) for every c in first..last whose edge (c, c + 1) in band
    // row k (grid row J) changes sign, skipping blocks whose value range
    // cannot hold the level.
    template <typename Start>
    void scan_edges(int J, int k, int first, int last, Start&& start);
    void move_band(int r);
    void CONTPAD(int r);
    void clear_marks();
    std::uint8_t top_state(int c) const;
    std::uint8_t bottom_state(int c) const;
    // Top-open / bottom-open: cell (c, r) is the first / last cell row of its column run.
    std::pair<bool, bool> open_flags(int c, int r) const;

    void CONTTRC(const RowRun& run, int c, Side entry);
    Crossing crossing(int c, Side side, bool leaving);
    Side exit_side(int c, Side entry);
    std::int64_t end_id(int c, Side side) const;
    void add_point(const Crossing& p, float w);

    const GridView& grid_;
    const ContRuns& runs_;
    PieceSpool& spool_;
    float L_ = 0.0f;
    float EPS_ = 0.0f;

    // Row runs of each cell row: rows_of_[r] .. rows_of_[r + 1] in runs_.rows.
    std::vector<std::size_t> rows_of_;
    // Columns whose column run starts (ends) at each cell row, packed.
    std::vector<std::size_t> starts_of_, ends_of_;
    std::vector<std::int32_t> start_cols_, end_cols_;

    // Band rows 1..4 = grid rows r - 1 .. r + 2 of cell row r, with NX + 2
    // values each (positions 0 and NX + 1 are blank sentinels). Rows are
    // filled block by block as they are used: a level touches only the
    // blocks near its crossings.
    static constexpr std::size_t kLoad = 8;    // values per loaded block of a band row
    static constexpr std::size_t kBlock = 32;  // edges per block of the value ranges
    std::array<std::vector<float>, 4> rows_;
    std::array<std::vector<std::uint8_t>, 4> loaded_;
    std::array<int, 4> source_{};  // grid row of each band row
    // Smallest and largest valid value of the nodes of each block of edges
    // (c = kBlock b .. kBlock b + kBlock - 1) of each grid row.
    std::size_t edge_blocks_ = 0;
    std::vector<float> block_lo_, block_hi_;
    int band_row_ = 0;     // cell row the band is on (0: none yet)
    int padded_row_ = 0;   // cell row CONTPAD last ran for

    std::vector<Mark> top_, bottom_;
    std::uint32_t top_stamp_ = 0, bottom_stamp_ = 0, next_stamp_ = 0;

    int r_ = 0;  // cell row of the piece being traced
    std::vector<CntPoint> piece_;
    Crossing last_{0.0f, 0.0f};
};

}  // namespace contour
