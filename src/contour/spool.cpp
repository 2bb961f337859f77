#include "contour/spool.hpp"

#include <algorithm>
#include <numeric>

namespace contour {

void PieceSpool::start_level(std::string_view label) {
    label_.assign(label);
    spooled_ = 0;
    passes_ = 0;
    rewind();
}

void PieceSpool::rewind() {
    data_.clear();
    first_.assign(1, 0);
    ids_.clear();
}

void PieceSpool::CONTEND(std::span<const CntPoint> piece, std::int64_t start_id, std::int64_t end_id) {
    data_.insert(data_.end(), piece.begin(), piece.end());
    first_.push_back(data_.size());
    ++spooled_;
    ids_.push_back(start_id);
    ids_.push_back(end_id);
    if (ids_.size() > MAX_ENTRIES) CONTJOIN();
}

void PieceSpool::CONTJOIN() {
    ++passes_;
    const std::size_t n = ids_.size();

    // Entries in ascending order of identifier, equal identifiers in the
    // order they were registered; open ends (0) come first, so every open
    // line is followed from one of its open ends.
    index_.resize(n);
    std::iota(index_.begin(), index_.end(), 0u);
    std::stable_sort(index_.begin(), index_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return ids_[a] < ids_[b]; });
    rank_.resize(n);
    for (std::size_t p = 0; p < n; ++p) rank_[index_[p]] = static_cast<std::uint32_t>(p);
    used_.assign(n, 0);
    pending_.clear();
    line_end_.clear();
    std::size_t next_slot = 0;

    for (std::size_t p = 0; p < n; ++p) {
        std::uint32_t e = index_[p];
        if (used_[e]) continue;
        const std::size_t line_first = next_slot;
        std::size_t points = 0;
        for (;;) {
            const std::uint32_t piece = e / 2;
            const std::size_t count = piece_count(piece);
            const bool first = points == 0;
            // A later piece shares its first point with the previous piece's last.
            const std::size_t slot = first ? line_first : line_first + points - 1;
            points += first ? count : count - 1;
            pending_.push_back({piece, static_cast<std::uint32_t>(slot), first, (e % 2) == 1});
            const std::uint32_t other = e ^ 1u;
            used_[e] = used_[other] = 1;

            if (points + count > MAX_LINE_POINTS) break;
            const std::int64_t id = ids_[other];
            if (id == 0) break;
            const std::uint32_t q = rank_[other];
            std::int64_t match = -1;
            if (q > 0 && ids_[index_[q - 1]] == id) {
                match = index_[q - 1];
            } else if (q + 1 < n && ids_[index_[q + 1]] == id) {
                match = index_[q + 1];
            }
            if (match < 0 || used_[static_cast<std::size_t>(match)]) break;  // no partner, or closed on itself
            e = static_cast<std::uint32_t>(match);
        }
        next_slot = line_first + points;
        line_end_.push_back(next_slot);
        if (line_end_.size() == FLUSH_LINES || next_slot > FLUSH_SLOT) {
            CONTRD();
            next_slot = 0;
        }
    }
    if (!line_end_.empty()) CONTRD();
    rewind();
}

void PieceSpool::CONTRD() {
    slots_.resize(line_end_.back());
    for (const Pending& pc : pending_) {
        const CntPoint* src = data_.data() + first_[pc.piece];
        const std::size_t count = piece_count(pc.piece);
        CntPoint* dst = slots_.data() + pc.slot;
        const std::size_t skip = pc.first ? 0 : 1;  // the shared point is already in place
        if (!pc.reversed) {
            for (std::size_t k = skip; k < count; ++k) dst[k] = src[k];
        } else {
            // Point k of the piece goes to slot count - 1 - k; each w
            // describes the segment ending at its point in line order, so the
            // w of piece point k moves to piece point k - 1.
            for (std::size_t j = skip; j < count; ++j) {
                const std::size_t k = count - 1 - j;
                dst[j].x = src[k].x;
                dst[j].y = src[k].y;
                dst[j].w = (k + 1 < count) ? src[k + 1].w : src[k].w;
            }
        }
    }
    std::size_t begin = 0;
    for (const std::size_t end : line_end_) {
        CONTWRT(out_, std::span<CntPoint>(slots_.data() + begin, end - begin), spooled_, label_);
        begin = end;
    }
    pending_.clear();
    line_end_.clear();
}

}  // namespace contour
