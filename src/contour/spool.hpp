// Piece spool and joining: pieces of contour lines that end on a crossing
// shared with a neighbouring cell row are kept with their two end
// identifiers; a join pass chains pieces whose ends share an identifier into
// lines and writes them through CONTWRT.
//
// The spool holds the pieces since the last pass in memory (its size is
// bounded by the forced pass), so assembling lines reads only the pieces
// that are pending instead of rereading a spool file from its start.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contour/contwrt.hpp"

namespace contour {

// Identifier of a crossing on the horizontal edge of grid row J between
// columns C and C + 1 (0 is kept for an end on the boundary of the valid
// region). Identifiers order as (J, C), for grids of any size.
inline std::int64_t edge_id(int J, int C) {
    return (static_cast<std::int64_t>(J) << 32) | static_cast<std::int64_t>(static_cast<std::uint32_t>(C));
}

class PieceSpool {
public:
    // A pass is forced when more than this many ends are registered.
    static constexpr std::size_t MAX_ENTRIES = 32764;
    // Pending lines are written when this many are pending, or when the last
    // one ends after this slot.
    static constexpr std::size_t FLUSH_LINES = 50;
    static constexpr std::size_t FLUSH_SLOT = 800;

    explicit PieceSpool(LineSink& out) : out_(out) {}

    // A new level: counters reset, spool rewound, end table empty.
    void start_level(std::string_view label);

    // Spools one piece and registers its start and end identifiers; runs a
    // forced join pass (and rewinds the spool) when the end table is full.
    void CONTEND(std::span<const CntPoint> piece, std::int64_t start_id, std::int64_t end_id);

    // One join pass over the pieces spooled since the previous pass.
    void CONTJOIN();

    // Pieces spooled so far for the level (written into every line record).
    std::int32_t pieces_spooled() const { return spooled_; }
    // Join passes run for the level.
    int join_passes() const { return passes_; }
    // Ends registered since the last pass.
    std::size_t entries() const { return ids_.size(); }
    const std::string& label() const { return label_; }
    LineSink& out() { return out_; }

private:
    struct Pending {
        std::uint32_t piece;  // spool piece number (from 0)
        std::uint32_t slot;   // slot of the piece's first point in line order
        bool first;           // first piece of its line
        bool reversed;        // read from its end to its start
    };

    std::size_t piece_count(std::size_t piece) const { return first_[piece + 1] - first_[piece]; }
    // Assembles the pending lines in the slot buffer and writes them.
    void CONTRD();
    void rewind();

    LineSink& out_;
    std::string label_;
    std::int32_t spooled_ = 0;
    int passes_ = 0;

    // Spool: the points of piece k are data_[first_[k] .. first_[k + 1]).
    std::vector<CntPoint> data_;
    std::vector<std::size_t> first_{0};
    // End table: entry 2k is the start of piece k, entry 2k + 1 its end.
    std::vector<std::int64_t> ids_;

    // Join pass work areas.
    std::vector<std::uint32_t> index_;
    std::vector<std::uint32_t> rank_;
    std::vector<char> used_;
    std::vector<Pending> pending_;
    std::vector<std::size_t> line_end_;  // one past each pending line's last slot
    std::vector<CntPoint> slots_;
};

}  // namespace contour
